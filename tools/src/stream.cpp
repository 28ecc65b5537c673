#include "stream.h"

namespace wvtree {

uint32_t get_u32(std::span<const uint8_t> bytes, uint32_t offset) {
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
         uint32_t(bytes[offset + 3]) << 24;
}

namespace {

bool is_end_mark(std::span<const uint8_t> bytes, uint32_t offset) {
  return bytes.size() - offset >= 4 && get_u32(bytes, offset) == kEndMark;
}

// Bytes a record needs when its header says level and child count.
uint64_t record_bytes(uint8_t level, uint32_t childCount) {
  if (level == 0) return kLeafBytes;
  return 18 + 12 * uint64_t(level) + 4 * uint64_t(childCount % 65536);
}

std::string describe_short(std::span<const uint8_t> bytes, uint32_t offset, uint64_t needed, uint64_t left) {
  std::string text = "the stream ends inside a record (it needs " + std::to_string(needed) + " bytes, " +
                     std::to_string(left) + " are left)";
  // An end mark followed by stray bytes is read as a record header.
  if (is_end_mark(bytes, offset))
    text += "; an end mark stands here, followed by " + std::to_string(left - 4) + " trailing bytes";
  return text;
}

// Fills r from the complete record at offset.
void read_record(std::span<const uint8_t> bytes, uint32_t offset, Record &r) {
  r.offset = offset;
  r.parent = get_u32(bytes, offset);
  r.level = bytes[offset + 4];
  r.flags = bytes[offset + 5];
  r.index = get_u32(bytes, offset + 6);
  if (r.level == 0) {
    r.slotHint = get_u32(bytes, offset + 10);
    r.size = kLeafBytes;
    return;
  }
  r.childCount = get_u32(bytes, offset + 10);
  uint32_t at = offset + 14;
  for (unsigned l = 0; l < r.level; ++l, at += 12)
    r.groups.push_back({get_u32(bytes, at), get_u32(bytes, at + 4), get_u32(bytes, at + 8)});
  r.slotHint = get_u32(bytes, at);
  at += 4;
  for (uint32_t k = 0; k < r.childCount % 65536; ++k, at += 4) r.children.push_back(get_u32(bytes, at));
  r.size = at - offset;
}

} // namespace

Decoded decode_stream(std::span<const uint8_t> bytes) {
  Decoded d;
  uint32_t offset = 0;
  for (;;) {
    uint64_t left = bytes.size() - offset;
    d.stopOffset = offset;
    if (left == 4 && is_end_mark(bytes, offset)) {
      d.complete = true;
      return d;
    }
    if (left < kHeaderBytes) {
      if (left == 0)
        d.fault = "the stream ends without the end mark";
      else if (is_end_mark(bytes, offset))
        d.fault = "the end mark is followed by " + std::to_string(left - 4) + " trailing bytes";
      else
        d.fault = "the stream ends inside a record header (" + std::to_string(left) + " bytes are left)";
      return d;
    }
    uint8_t level = bytes[offset + 4];
    uint32_t childCount = 0;
    if (level != 0) {
      if (left < 14) {
        d.fault = describe_short(bytes, offset, 14, left);
        return d;
      }
      childCount = get_u32(bytes, offset + 10);
    }
    uint64_t needed = record_bytes(level, childCount);
    if (needed > left) {
      d.fault = describe_short(bytes, offset, needed, left);
      return d;
    }
    Record r;
    read_record(bytes, offset, r);
    offset += r.size;
    d.records.push_back(std::move(r));
  }
}

} // namespace wvtree
