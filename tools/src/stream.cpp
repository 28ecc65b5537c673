// The stream decoder: records read at the offsets of wvtreen_stream.h, each
// read checked against the bytes left.
#include "stream.h"

namespace wvtree {

// The library reads through a bare pointer, so the span's length plays no part here; offset + 4
// must not pass the end of bytes.
uint32_t get_u32(std::span<const uint8_t> bytes, uint32_t offset) {
  return zotree_stream_get_u32(bytes.data() + offset);
}

namespace {

// Needs offset <= bytes.size(), because the unsigned subtraction would wrap otherwise. The size
// test comes first so that get_u32 runs only when the mark's bytes exist.
bool is_end_mark(std::span<const uint8_t> bytes, uint32_t offset) {
  return bytes.size() - offset >= ZOTREE_STREAM_END_MARK_SIZE && get_u32(bytes, offset) == kEndMark;
}

std::string describe_short(std::span<const uint8_t> bytes, uint32_t offset, uint64_t needed, uint64_t left) {
  std::string text = "the stream ends inside a record (it needs " + std::to_string(needed) + " bytes, " +
                     std::to_string(left) + " are left)";
  // An end mark followed by stray bytes is read as a record header.
  if (is_end_mark(bytes, offset))
    text += "; an end mark stands here, followed by " + std::to_string(left - ZOTREE_STREAM_END_MARK_SIZE) +
            " trailing bytes";
  return text;
}

// Fills r from the complete record at offset.
void read_record(std::span<const uint8_t> bytes, uint32_t offset, Record &r) {
  // r must be freshly constructed: a leaf leaves childCount, groups and children as they are, and
  // a branch appends to both lists.
  r.offset = offset;
  r.parent = get_u32(bytes, offset + ZOTREE_STREAM_OFFSET_PARENT);
  r.level = bytes[offset + ZOTREE_STREAM_OFFSET_LEVEL];
  r.flags = bytes[offset + ZOTREE_STREAM_OFFSET_FLAGS];
  r.index = get_u32(bytes, offset + ZOTREE_STREAM_OFFSET_INDEX);
  if (r.level == 0) {
    r.slotHint = get_u32(bytes, offset + ZOTREE_STREAM_OFFSET_PAGE_SLOT_HINT);
  } else {
    r.childCount = get_u32(bytes, offset + ZOTREE_STREAM_OFFSET_CHILD_COUNT);
    // One group per level below the branch, lowest first: a level 3 branch gets groups for levels
    // 0, 1 and 2.
    for (unsigned l = 0; l < r.level; ++l) {
      uint32_t group = offset + ZOTREE_STREAM_OFFSET_GROUP(l);
      r.groups.push_back({get_u32(bytes, group + ZOTREE_STREAM_GROUP_LEAD_IN),
                          get_u32(bytes, group + ZOTREE_STREAM_GROUP_LEVEL_COUNT),
                          get_u32(bytes, group + ZOTREE_STREAM_GROUP_VALID_UP_TO)});
    }
    // The groups make a branch's header grow with its level, so the offsets of the slot hint and
    // the child list are computed from r.level.
    r.slotHint = get_u32(bytes, offset + ZOTREE_STREAM_OFFSET_BRANCH_SLOT_HINT(r.level));
    uint32_t list = offset + ZOTREE_STREAM_OFFSET_CHILDREN(r.level);
    for (uint32_t k = 0; k < zotree_stream_child_entries(r.childCount); ++k)
      r.children.push_back(get_u32(bytes, list + ZOTREE_STREAM_CHILD_ENTRY_SIZE * k));
  }
  r.size = zotree_stream_record_size(r.level, r.childCount);
}

} // namespace

Decoded decode_stream(std::span<const uint8_t> bytes) {
  Decoded d;
  uint32_t offset = 0;
  for (;;) {
    // A record is consumed only when needed <= left, so offset never passes the end and this
    // subtraction cannot wrap.
    uint64_t left = bytes.size() - offset;
    d.stopOffset = offset;
    // The mark ends the stream only when nothing follows it. With more bytes behind it, the same
    // value is taken for the start of a record and ends in a fault or a record.
    if (left == ZOTREE_STREAM_END_MARK_SIZE && is_end_mark(bytes, offset)) {
      d.complete = true;
      return d;
    }
    if (left < ZOTREE_STREAM_HEADER_SIZE) {
      if (left == 0)
        d.fault = "the stream ends without the end mark";
      else if (is_end_mark(bytes, offset))
        d.fault = "the end mark is followed by " + std::to_string(left - ZOTREE_STREAM_END_MARK_SIZE) +
                  " trailing bytes";
      else
        d.fault = "the stream ends inside a record header (" + std::to_string(left) + " bytes are left)";
      return d;
    }
    // The size depends on level and child count, so it is found in two steps: the common header
    // gives the level, then a branch's longer header, once known to fit, gives the count.
    uint8_t level = bytes[offset + ZOTREE_STREAM_OFFSET_LEVEL];
    uint32_t childCount = 0;
    if (level != 0) {
      if (left < ZOTREE_STREAM_BRANCH_HEADER_SIZE) {
        d.fault = describe_short(bytes, offset, ZOTREE_STREAM_BRANCH_HEADER_SIZE, left);
        return d;
      }
      childCount = get_u32(bytes, offset + ZOTREE_STREAM_OFFSET_CHILD_COUNT);
    }
    // Compared before read_record runs, so a huge childCount stops here instead of driving its
    // loops past the end of bytes.
    uint64_t needed = zotree_stream_record_size(level, childCount);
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
