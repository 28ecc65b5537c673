// Decoding branch streams without trusting them.
//
// A branch stream is a run of node records in pre-order followed by the
// 4-byte end mark 0x1234, all little-endian, with no header:
//
//   leaf (level 0), 14 bytes
//     0  4  parent index (0 for the root)
//     4  1  level
//     5  1  flag byte (0x20: detached)
//     6  4  own index
//    10  4  slotHint
//
//   branch (level L > 0) with K children, 18 + 12 L + 4 K bytes
//     0  4  parent index
//     4  1  level L
//     5  1  flag byte
//     6  4  own index
//    10  4  childCount K
//    14 + 12 l   4  leadIn of level l     (l = 0 .. L-1)
//    18 + 12 l   4  levelCount of level l
//    22 + 12 l   4  validUpTo of level l
//    14 + 12 L   4  slotHint
//    18 + 12 L 4 K  child indices in slot order (K modulo 65536 entries)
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

namespace wvtree {

inline constexpr uint32_t kEndMark = 0x1234;
inline constexpr uint32_t kLeafBytes = 14;
inline constexpr uint32_t kHeaderBytes = 10;
inline constexpr uint8_t kDetached = 0x20;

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
  std::vector<uint32_t> children; // childCount modulo 65536 entries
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
