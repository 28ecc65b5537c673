// Decoding branch streams without trusting them. The byte layout is the
// library's public one, in wvtreen_stream.h.
//
// The decoder reads records the way a restore does: a header, then as many
// bytes as the header asks for, and stops at exactly four remaining bytes
// that hold the end mark. Every read is bounds-checked, so any input decodes
// to some records and, at worst, one fault.
#ifndef WVTREE_STREAM_H
#define WVTREE_STREAM_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "wvtreen.h"
#include "wvtreen_stream.h"

namespace wvtree {

// Short names for the tool's code and its tests.
inline constexpr uint32_t kEndMark = ZOTREE_STREAM_END_MARK;
inline constexpr uint8_t kDetached = ZOTREE_FLAG_DETACHED;

struct LevelGroup {
  uint32_t leadIn;     // parent's descendants of this level before the node
  uint32_t levelCount; // the node's descendants of this level
  uint32_t validUpTo;  // children below this slot have a correct cached value
};

struct Record {
  uint32_t offset = 0; // first byte of the record in the stream
  uint32_t size = 0;   // bytes the record takes
  uint32_t parent = 0;
  uint8_t level = 0;
  uint8_t flags = 0;
  uint32_t index = 0;
  uint32_t childCount = 0;        // as stored; 0 for a leaf
  std::vector<LevelGroup> groups; // levels 0 .. level-1; empty for a leaf
  uint32_t slotHint = 0;          // cached slot in the parent
  std::vector<uint32_t> children; // zotree_stream_child_entries(childCount) entries
};

struct Decoded {
  std::vector<Record> records;
  bool complete = false;   // the records end with the end mark as last bytes
  uint32_t stopOffset = 0; // where the end mark or the fault is
  std::string fault;       // empty when complete
};

// Decodes every record of bytes; never reads outside them.
Decoded decode_stream(std::span<const uint8_t> bytes);

// The little-endian value at offset; the caller has checked the bounds.
uint32_t get_u32(std::span<const uint8_t> bytes, uint32_t offset);

} // namespace wvtree

#endif
