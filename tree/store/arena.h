// Record arenas: every record of a tree lives in a size-classed slab (or,
// past 4 KiB, in a block of its own), with its pin count and size beside it
// and no heap block per record.
//
// Why slabs: a heap block per record cost a page (14 bytes) 16 bytes of
// allocator header plus a 28-byte cache entry header, 58 bytes in all; in a
// slab of 16-byte page slots it costs 16. Pages, the bulk of every tree,
// are all 14 bytes; branches are a few per hundred pages and take classes
// about 1.25x apart, so a class wastes at most a fifth of a branch.
//
// Slot layouts. Every slot starts 8-aligned; the record's address modulo 8
// tells the two apart, so nothing needs to know a record's slab:
//   page slot, 16 bytes:    [pins u16][record 14 bytes]      record % 8 == 2
//   branch slot, class C:   [size u32][0 u16][pins u16][record]  record % 8 == 0
//   block of its own:       [prev][next] (16 bytes) then as a branch slot
// so pins are always the u16 just before the record, and a record's size is
// 14 for a page slot, else the u32 8 bytes before it. A page slot holds only
// 14-byte records (level 0); every branch needs at least 38.
//
// Pins: 16 bits, counted only in builds with WVTREEN_ASSERTS. The count
// feeds checks alone (no export leaves a pin, none is taken twice by a
// step); no memory is kept or freed by it, so a build without the checks
// spends neither a store per pin nor a lookup per release on it. A pin is
// given back by the call that took it, so a node is pinned at most a few
// times per nested call; 65,536 pins of one node would need that many nested
// client calls, beyond any stack.
//
// Freed slots (a resize replaces a record by a copy) go to their class's
// free list, linked through the slot's first bytes, and are poisoned in
// AddressSanitizer builds, so a use of a record pointer after its resize is
// still caught; so is the slack of a branch slot past its record.
#ifndef WVTREEN_STORE_ARENA_H
#define WVTREEN_STORE_ARENA_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/assert.h"

constexpr uint32_t kPageRecordSize = 14;
constexpr uint32_t kPageSlotSize = 16;
constexpr uint32_t kBranchSlotPrefix = 8;
// Slot sizes of the branch classes, about 1.25x apart; larger records get a
// block of their own.
constexpr uint32_t kBranchClasses[] = {48,  64,  80,  96,   128,  160,  192,  256,  320,  384, 448,
                                       512, 640, 768, 1024, 1280, 1536, 2048, 2560, 3072, 4096};
constexpr uint32_t kBranchClassCount = sizeof(kBranchClasses) / sizeof(kBranchClasses[0]);
constexpr uint32_t kSlotClassCount = kBranchClassCount + 1; // class 0: page slots

struct ArenaSlab;
struct ArenaBlock;

struct Arena {
  uint8_t *freeSlots[kSlotClassCount]; // freed slots of each class, linked through their first bytes
  uint8_t *bumpNext[kSlotClassCount];  // next unused slot of the class's newest slab
  uint8_t *bumpEnd[kSlotClassCount];
  uint32_t nextSlabSlots[kSlotClassCount]; // slots of the class's next slab (doubles up to a cap)
  ArenaSlab *slabs;                        // every slab, for release
  ArenaBlock *blocks;                      // records in blocks of their own, doubly linked
};

// A record's pin count: the 16 bits just before it.
inline uint16_t arena_pins(const uint8_t *record) {
  uint16_t pins;
  std::memcpy(&pins, record - 2, 2);
  return pins;
}
inline void arena_set_pins(uint8_t *record, uint16_t pins) { std::memcpy(record - 2, &pins, 2); }
inline void arena_pin_add(uint8_t *record, int change) {
  if (WVTREEN_ASSERTS) arena_set_pins(record, uint16_t(arena_pins(record) + change));
}
inline bool arena_is_page_slot(const uint8_t *record) {
  return (reinterpret_cast<uintptr_t>(record) & 7) == 2;
}
// A record's size in bytes.
inline uint32_t arena_record_size(const uint8_t *record) {
  if (arena_is_page_slot(record)) return kPageRecordSize;
  uint32_t size;
  std::memcpy(&size, record - kBranchSlotPrefix, 4);
  return size;
}

// A record of size bytes with 0 pins, zero-filled when zero is set; null
// when memory is exhausted. A new slab or large block passes the
// allocation seam; the record itself does not (the caller passes it once).
uint8_t *arena_record_new(Arena *arena, uint32_t size, bool zero);
// Gives a record's slot back (poisoned in sanitizer builds).
void arena_record_free(Arena *arena, uint8_t *record);
// Releases every slab and block; the arena is empty again.
void arena_release_all(Arena *arena);

#endif
