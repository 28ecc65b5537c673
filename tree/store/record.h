// Node records: the packed, little-endian byte layout of one node, and the
// only code that knows its offsets. Callers use the named accessors below;
// no other file does offset arithmetic on a record.
//
// Every field is little-endian and unaligned (32-bit fields after the first
// lie at even, not 4-aligned, offsets). A record's level decides its shape.
//
// Page (level 0), 14 bytes:
//   OFFSET  SIZE  FIELD
//   0       4     parent      index of the parent; 0 for the root and for a
//                             node never placed in a child list
//   4       1     level       0
//   5       1     flags       client bits; 0x20 is the detached flag
//   6       4     index       the record's own node index
//   10      4     slotHint    last known slot in the parent's child list;
//                             under a list in page blocks, the page's
//                             locator instead (below)
//
// Branch (level L, 1..255), 26 + 12*L + 4*K bytes for a child capacity K:
//   OFFSET      SIZE  FIELD
//   0           4     parent
//   4           1     level          L
//   5           1     flags
//   6           4     index
//   10          4     childOffset    26 + 12*L
//   14          4     childCapacity  entries allocated in the child list
//   18          4     childCount     entries in use
//   22 + 12*l   12    level group l (one level's counts), l = 0 .. L-1:
//                       +0 leadIn      descendants of level l of the parent
//                                      that stand before this branch
//                       +4 levelCount  descendants of level l of this branch
//                       +8 validUpTo   mark over this branch's children: the
//                                      cached level-l values of the children
//                                      below it are correct
//   22 + 12*L   4     slotHint
//   26 + 12*L   4*K   child list     node indices, childCount in use
//
// A level-1 branch whose pages are held in page blocks (store/page_blocks.h)
// has childOffset kListInBlocks, and its child list's first bytes hold the
// pointer to them. Its pages keep a locator (their block's id and their
// place in it) where a slot hint would be: the field holds one or the
// other by the parent's form, and each has its own accessor.
//
// A saved branch stream writes the same fields in the same order, less
// childOffset and childCapacity; the stream code owns that difference.
// Stream layout: include/wvtreen_stream.h; persist/stream.h ties the two.
#ifndef WVTREEN_STORE_RECORD_H
#define WVTREEN_STORE_RECORD_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/assert.h"
#include "store/arena.h"

// Held outside the record, behind a pointer in its child list
// (store/page_blocks.h); this file only stores the pointer.
struct PageBlocks;

// ---- Raw little-endian access ----

inline uint32_t get_u32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void put_u32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// ---- Layout constants ----

enum : uint32_t {
  kRecParent = 0,
  kRecLevel = 4,
  kRecFlags = 5,
  kRecIndex = 6,
  kRecHeaderSize = 10, // parent, level, flags, index
  kPageSlotHint = 10,
  kPageSize = 14,
  kBranchChildOffset = 10,
  kBranchChildCapacity = 14,
  kBranchChildCount = 18,
  kBranchLevelGroups = 22,
  kLevelGroupSize = 12,
  kBranchFixedSize = 26, // everything but the level groups and child list
};

// Levels fill the level byte. Two bounds follow, both used: kMaxLevel, the
// highest level a record can have and the most steps a chain of strictly
// rising (or falling) levels can take; kLevelCount, the levels 0..kMaxLevel,
// the most nodes such a chain can hold (and the room of arrays kept per
// level).
constexpr uint32_t kMaxLevel = 255;
constexpr uint32_t kLevelCount = kMaxLevel + 1;

static_assert(kRecHeaderSize == kRecIndex + 4, "the header ends with the index");
static_assert(kPageSize == kPageRecordSize, "a page record fills one page slot of the arena");
static_assert(kPageSize == kPageSlotHint + 4, "a page ends with its slot hint");
static_assert(kBranchChildCount + 4 == kBranchLevelGroups, "the level groups follow childCount");
static_assert(kBranchFixedSize == kBranchLevelGroups + 4,
              "the fixed part holds the slot hint after the groups");
static_assert(kLevelGroupSize == 3 * 4, "a level group holds leadIn, levelCount and validUpTo");

constexpr uint8_t kFlagDetached = 0x20;
// Child lists count their entries in 16 bits.
constexpr uint32_t kMaxChildren = 65535;

// Record size rule: 14 bytes for a page whatever the capacity, else
// 26 + 12*level + 4*capacity. Computed in size_t so no level/capacity pair
// can wrap.
inline size_t record_size(uint32_t level, uint32_t capacity) {
  if (level == 0) return kPageSize;
  return size_t(kBranchFixedSize) + size_t(kLevelGroupSize) * level + size_t(4) * capacity;
}

inline uint32_t branch_child_list_offset(uint32_t level) {
  return kBranchFixedSize + kLevelGroupSize * level;
}
inline uint32_t branch_slot_hint_offset(uint32_t level) {
  return kBranchLevelGroups + kLevelGroupSize * level;
}

// ---- Common fields ----

inline uint32_t rec_parent(const uint8_t *record) { return get_u32(record + kRecParent); }
inline void rec_set_parent(uint8_t *record, uint32_t v) { put_u32(record + kRecParent, v); }
inline uint8_t rec_level(const uint8_t *record) { return record[kRecLevel]; }
inline void rec_set_level(uint8_t *record, uint8_t v) { record[kRecLevel] = v; }
inline uint8_t rec_flags(const uint8_t *record) { return record[kRecFlags]; }
inline void rec_set_flags(uint8_t *record, uint8_t v) { record[kRecFlags] = v; }
inline bool rec_is_detached(const uint8_t *record) { return (record[kRecFlags] & kFlagDetached) != 0; }
inline void rec_set_detached(uint8_t *record, bool on) {
  record[kRecFlags] =
      on ? uint8_t(record[kRecFlags] | kFlagDetached) : uint8_t(record[kRecFlags] & ~kFlagDetached);
}
inline uint32_t rec_index(const uint8_t *record) { return get_u32(record + kRecIndex); }
inline void rec_set_index(uint8_t *record, uint32_t v) { put_u32(record + kRecIndex, v); }
inline bool rec_is_branch(const uint8_t *record) { return rec_level(record) != 0; }
// Writes the common header (parent, level, flags, index) from kRecHeaderSize
// bytes laid out as in a record.
inline void rec_set_header(uint8_t *record, const uint8_t *bytes) {
  std::memcpy(record, bytes, kRecHeaderSize);
}

// The slot hint lives at offset 10 in a page and after the level groups in a
// branch.
inline uint32_t rec_slot_hint_offset(const uint8_t *record) {
  uint32_t level = rec_level(record);
  return level == 0 ? uint32_t(kPageSlotHint) : kBranchLevelGroups + kLevelGroupSize * level;
}
inline uint32_t rec_slot_hint(const uint8_t *record) {
  return get_u32(record + rec_slot_hint_offset(record));
}
inline void rec_set_slot_hint(uint8_t *record, uint32_t v) {
  put_u32(record + rec_slot_hint_offset(record), v);
}
// A page listed in page blocks keeps its locator in the same field.
inline uint32_t rec_locator(const uint8_t *page) { return get_u32(page + kPageSlotHint); }
inline void rec_set_locator(uint8_t *page, uint32_t v) { put_u32(page + kPageSlotHint, v); }

// ---- Lists held in page blocks ----

// childOffset of a branch whose pages are held in page blocks: never the
// offset of a list (at most 26 + 12 * 255), nor the 0 of a new record.
constexpr uint32_t kListInBlocks = UINT32_MAX;

inline bool br_in_blocks(const uint8_t *record) {
  return rec_is_branch(record) && get_u32(record + kBranchChildOffset) == kListInBlocks;
}
inline PageBlocks *br_page_blocks(uint8_t *record) {
  PageBlocks *list;
  std::memcpy(&list, record + branch_child_list_offset(rec_level(record)), sizeof list);
  return list;
}
// Needs room for a pointer in the child list.
inline void br_set_page_blocks(uint8_t *record, PageBlocks *list) {
  std::memcpy(record + branch_child_list_offset(rec_level(record)), &list, sizeof list);
  put_u32(record + kBranchChildOffset, kListInBlocks);
}

// ---- Branch fields (callers check rec_is_branch first) ----
//
// The checks below state what every caller guarantees, whatever the record
// holds: branch fields are read only from branches, level groups only below
// the record's level, and child entries only within the record's room.
// Child entries are reached only in records of the node table, whose size
// the arena keeps beside each (store/arena.h).
// True when slots up to end (exclusive) lie within the branch record.
inline bool br_slots_fit(const uint8_t *record, uint64_t end) {
  return rec_is_branch(record) &&
         uint64_t(branch_child_list_offset(rec_level(record))) + 4 * end <= arena_record_size(record);
}

inline uint32_t br_child_offset(const uint8_t *record) { return get_u32(record + kBranchChildOffset); }
inline void br_set_child_offset(uint8_t *record, uint32_t v) { put_u32(record + kBranchChildOffset, v); }
inline uint32_t br_child_capacity(const uint8_t *record) { return get_u32(record + kBranchChildCapacity); }
inline void br_set_child_capacity(uint8_t *record, uint32_t v) { put_u32(record + kBranchChildCapacity, v); }
inline uint32_t br_child_count(const uint8_t *record) {
  WVTREEN_ASSERT(rec_is_branch(record));
  return get_u32(record + kBranchChildCount);
}
inline void br_set_child_count(uint8_t *record, uint32_t v) { put_u32(record + kBranchChildCount, v); }

// childCount, the level groups and slotHint lie back to back, from offset 18
// up to the child list: the branch fields a stream keeps after the header.
inline const uint8_t *br_count_and_groups(const uint8_t *record) { return record + kBranchChildCount; }

inline uint8_t *br_level_group(uint8_t *record, uint32_t l) {
  WVTREEN_ASSERT(l < rec_level(record));
  return record + kBranchLevelGroups + kLevelGroupSize * l;
}
inline const uint8_t *br_level_group(const uint8_t *record, uint32_t l) {
  WVTREEN_ASSERT(l < rec_level(record));
  return record + kBranchLevelGroups + kLevelGroupSize * l;
}
inline uint32_t br_lead_in(const uint8_t *record, uint32_t l) { return get_u32(br_level_group(record, l)); }
inline void br_set_lead_in(uint8_t *record, uint32_t l, uint32_t v) { put_u32(br_level_group(record, l), v); }
inline uint32_t br_level_count(const uint8_t *record, uint32_t l) {
  return get_u32(br_level_group(record, l) + 4);
}
inline void br_set_level_count(uint8_t *record, uint32_t l, uint32_t v) {
  put_u32(br_level_group(record, l) + 4, v);
}
inline uint32_t br_valid_up_to(const uint8_t *record, uint32_t l) {
  return get_u32(br_level_group(record, l) + 8);
}
inline void br_set_valid_up_to(uint8_t *record, uint32_t l, uint32_t v) {
  put_u32(br_level_group(record, l) + 8, v);
}

// The child list is found from the level, never from the stored
// childOffset, so a damaged offset cannot send a read outside the record.
inline uint8_t *br_children(uint8_t *record) { return record + branch_child_list_offset(rec_level(record)); }
inline const uint8_t *br_children(const uint8_t *record) {
  return record + branch_child_list_offset(rec_level(record));
}
// An entry of a list held in the record; store/child_list.h reads lists of
// either form.
inline uint32_t br_child(const uint8_t *record, uint32_t slot) {
  WVTREEN_ASSERT(!br_in_blocks(record));
  WVTREEN_ASSERT(br_slots_fit(record, uint64_t(slot) + 1));
  return get_u32(br_children(record) + 4 * slot);
}
inline void br_set_child(uint8_t *record, uint32_t slot, uint32_t v) {
  WVTREEN_ASSERT(!br_in_blocks(record));
  WVTREEN_ASSERT(br_slots_fit(record, uint64_t(slot) + 1));
  put_u32(br_children(record) + 4 * slot, v);
}
// Child entries a branch record of size bytes has room for: the whole
// entries past its level's list start, 0 when it ends before the list.
inline uint32_t br_child_room(const uint8_t *record, size_t size) {
  size_t listStart = branch_child_list_offset(rec_level(record));
  return size > listStart ? uint32_t((size - listStart) / 4) : 0;
}
// Moves count child entries from slot from to slot to; the two runs may
// overlap. The caller keeps both within the record's room.
inline void br_move_children(uint8_t *record, uint32_t from, uint32_t to, uint32_t count) {
  WVTREEN_ASSERT(!br_in_blocks(record));
  WVTREEN_ASSERT(count == 0 || br_slots_fit(record, uint64_t(from > to ? from : to) + count));
  uint8_t *list = br_children(record);
  std::memmove(list + 4 * size_t(to), list + 4 * size_t(from), 4 * size_t(count));
}

#endif
