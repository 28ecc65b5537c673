// Record arenas (store/arena.h): slabs per size class, blocks for large
// records, free lists and their poisoning.
#include "store/arena.h"

#include "platform/alloc.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WVTREEN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(WVTREEN_ASAN)
#define WVTREEN_ASAN 1
#endif
#if defined(WVTREEN_ASAN)
#include <sanitizer/asan_interface.h>
#define POISON(p, n) __asan_poison_memory_region((p), (n))
#define UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

struct ArenaSlab {
  ArenaSlab *next;
  size_t bytes; // the whole block, this header included
};

struct ArenaBlock {
  ArenaBlock *prev;
  ArenaBlock *next;
};

namespace {

// The first slab of a class holds 16 slots, so a small tree stays small;
// each next one doubles, up to about 64 KiB of slots.
constexpr uint32_t kFirstSlabSlots = 16;
constexpr uint32_t kSlabBytesCap = 64 * 1024;
constexpr uint32_t kBlockHeader = 16; // prev and next, then the branch prefix

static_assert(sizeof(ArenaBlock) <= kBlockHeader, "two pointers fit the block header");

uint32_t slot_size(uint32_t cls) { return cls == 0 ? kPageSlotSize : kBranchClasses[cls - 1]; }

// The class whose slots hold a record of size bytes; kSlotClassCount when
// none does (a block of its own).
uint32_t class_of(uint32_t size) {
  if (size == kPageRecordSize) return 0;
  uint64_t need = uint64_t(size) + kBranchSlotPrefix;
  for (uint32_t c = 0; c < kBranchClassCount; ++c) {
    if (need <= kBranchClasses[c]) return c + 1;
  }
  return kSlotClassCount;
}

// The record in a slot of class cls.
uint8_t *record_in(uint8_t *slot, uint32_t cls) { return slot + (cls == 0 ? 2 : kBranchSlotPrefix); }
uint8_t *slot_of(uint8_t *record) { return record - (arena_is_page_slot(record) ? 2 : kBranchSlotPrefix); }

// Makes a new slab for cls; false when memory is exhausted.
bool slab_new(Arena *arena, uint32_t cls) {
  uint32_t size = slot_size(cls);
  uint32_t slots = arena->nextSlabSlots[cls];
  if (slots == 0) slots = kFirstSlabSlots;
  size_t bytes = size_t(slots) * size;
  // 64 bytes of room to align the slots to a cache line, so that no page
  // record straddles two lines.
  size_t whole = sizeof(ArenaSlab) + 64 + bytes;
  auto *raw = static_cast<uint8_t *>(arena_alloc(whole, false));
  if (!raw) return false;
  auto *slab = reinterpret_cast<ArenaSlab *>(raw);
  slab->bytes = whole;
  slab->next = arena->slabs;
  arena->slabs = slab;
  uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + sizeof(ArenaSlab) + 63) & ~uintptr_t(63);
  arena->bumpNext[cls] = reinterpret_cast<uint8_t *>(start);
  arena->bumpEnd[cls] = reinterpret_cast<uint8_t *>(start) + bytes;
  POISON(arena->bumpNext[cls], bytes);
  if (size_t(slots) * 2 * size <= kSlabBytesCap) slots *= 2;
  arena->nextSlabSlots[cls] = slots;
  return true;
}

// Writes the branch prefix (size, pins 0) before record.
void set_prefix(uint8_t *record, uint32_t size) {
  std::memcpy(record - kBranchSlotPrefix, &size, 4);
  std::memset(record - 4, 0, 4);
}

} // namespace

uint8_t *arena_record_new(Arena *arena, uint32_t size, bool zero) {
  uint32_t cls = class_of(size);
  if (cls == kSlotClassCount) {
    size_t bytes = size_t(kBlockHeader) + kBranchSlotPrefix + size;
    auto *raw = static_cast<uint8_t *>(arena_alloc(bytes, zero));
    if (!raw) return nullptr;
    auto *block = reinterpret_cast<ArenaBlock *>(raw);
    block->prev = nullptr;
    block->next = arena->blocks;
    if (arena->blocks) arena->blocks->prev = block;
    arena->blocks = block;
    uint8_t *record = raw + kBlockHeader + kBranchSlotPrefix;
    set_prefix(record, size);
    return record;
  }
  uint32_t slotBytes = slot_size(cls);
  uint8_t *slot = arena->freeSlots[cls];
  if (slot) {
    UNPOISON(slot, slotBytes);
    std::memcpy(&arena->freeSlots[cls], slot, sizeof(uint8_t *));
  } else {
    if (arena->bumpNext[cls] == arena->bumpEnd[cls] && !slab_new(arena, cls)) return nullptr;
    slot = arena->bumpNext[cls];
    arena->bumpNext[cls] += slotBytes;
    UNPOISON(slot, slotBytes);
  }
  uint8_t *record = record_in(slot, cls);
  if (cls == 0) {
    // A page: the size known here, so the zeroing is two stores, not a call.
    arena_set_pins(record, 0);
    if (zero) std::memset(record, 0, kPageRecordSize);
    return record;
  } else {
    set_prefix(record, size);
    // The slack past the record is no part of it.
    POISON(record + size, slotBytes - kBranchSlotPrefix - size);
  }
  if (zero) std::memset(record, 0, size);
  return record;
}

void arena_record_free(Arena *arena, uint8_t *record) {
  uint32_t size = arena_record_size(record);
  uint32_t cls = class_of(size);
  if (cls == kSlotClassCount) {
    auto *block = reinterpret_cast<ArenaBlock *>(record - kBranchSlotPrefix - kBlockHeader);
    if (block->prev) {
      block->prev->next = block->next;
    } else {
      arena->blocks = block->next;
    }
    if (block->next) block->next->prev = block->prev;
    arena_release(block);
    return;
  }
  uint8_t *slot = slot_of(record);
  uint32_t slotBytes = slot_size(cls);
  UNPOISON(slot, slotBytes);
  std::memcpy(slot, &arena->freeSlots[cls], sizeof(uint8_t *));
  arena->freeSlots[cls] = slot;
  POISON(slot, slotBytes);
}

void arena_release_all(Arena *arena) {
  for (ArenaSlab *slab = arena->slabs; slab;) {
    ArenaSlab *next = slab->next;
    // The slots were poisoned as they were freed or made; the allocator
    // gets the memory back clean.
    UNPOISON(slab, slab->bytes);
    arena_release(slab);
    slab = next;
  }
  for (ArenaBlock *block = arena->blocks; block;) {
    ArenaBlock *next = block->next;
    arena_release(block);
    block = next;
  }
  std::memset(arena, 0, sizeof(*arena));
}
