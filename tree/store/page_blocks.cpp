// Page blocks (store/page_blocks.h): a list of pages in counted blocks.
//
// Blocks hold up to kBlockPages entries. An insert into a block with room
// moves that block's later entries; one that overflows spreads the block
// and the new pages evenly over as few blocks as hold them (full blocks
// when it appends at the list's end, so a list built by appends is dense),
// and a remove that leaves a block under kMergeBelow merges it with a
// neighbour when the two fit in one. Only entries that change blocks are
// placed anew. The starts of the blocks (below) turn a slot into a block and
// back: an edit that keeps the blocks adds its change to the starts after
// each block it touched, a few dozen entries each; they are recounted, in
// O(blocks), only when blocks come or go, which happens once per many
// entries moved.
//
// Everything an edit needs is reserved first (page_blocks_reserve), so the
// edit itself cannot fail: put and take stay all or nothing.
#include "store/page_blocks.h"

#include <cstring>

#include "platform/alloc.h"
#include "store/record.h"

namespace {

constexpr uint32_t kNoCursor = UINT32_MAX;
// Spare blocks an edit leaves reserved for the next one.
constexpr uint32_t kSparesKept = 1;

// ---- Where each block starts ----
//
// Blocks form spans of kSpanBlocks: spanStart[g] counts the pages before
// span g, blockStart[b] those before block b within its span. A slot's
// block is found by two branch-free counts over at most a few dozen
// entries each (the compiler makes vector compares of them), and an edit
// of one block adds its change to the later entries of its span and to the
// later spans: a tree of three levels (spans, blocks, pages) whose fan-out
// keeps every lookup and every edit to a few dozen steps at 65,535 pages.

uint32_t span_count(const PageBlocks *list) { return (list->blockCount + kSpanBlocks - 1) / kSpanBlocks; }

// Pages in the blocks before order.
uint32_t slots_before(const PageBlocks *list, uint32_t order) {
  return list->spanStart[order / kSpanBlocks] + list->blockStart[order];
}

// Adds delta to the starts of every block after order.
void starts_add(PageBlocks *list, uint32_t order, int64_t delta) {
  uint32_t span = order / kSpanBlocks;
  uint32_t spanEnd = (span + 1) * kSpanBlocks;
  uint32_t end = spanEnd < list->blockCount ? spanEnd : list->blockCount;
  auto d = uint32_t(delta);
  for (uint32_t b = order + 1; b < end; ++b) list->blockStart[b] += d;
  uint32_t spans = span_count(list);
  for (uint32_t g = span + 1; g < spans; ++g) list->spanStart[g] += d;
}

// Renumbers every block's order and recounts every start, in O(blocks).
void blocks_reindex(PageBlocks *list) {
  list->cursorOrder = kNoCursor;
  list->memoPage = 0;
  uint32_t total = 0, inSpan = 0;
  for (uint32_t b = 0; b < list->blockCount; ++b) {
    if (b % kSpanBlocks == 0) {
      list->spanStart[b / kSpanBlocks] = total;
      inSpan = 0;
    }
    list->order[b]->order = b;
    list->blockStart[b] = inSpan;
    inSpan += list->order[b]->used;
    total += list->order[b]->used;
  }
}

// The block holding slot (below count) and the slot's offset in it. The
// last block starting at or before slot holds it (an empty block shares its
// start with the next one).
void locate(PageBlocks *list, uint32_t slot, uint32_t *order, uint32_t *offset) {
  if (list->cursorOrder < list->blockCount) {
    uint32_t start = list->cursorStart;
    if (slot >= start && slot - start < list->order[list->cursorOrder]->used) {
      *order = list->cursorOrder;
      *offset = slot - start;
      return;
    }
  }
  uint32_t spans = span_count(list);
  uint32_t span = 0;
  for (uint32_t g = 1; g < spans; ++g) span += list->spanStart[g] <= slot ? 1 : 0;
  uint32_t rest = slot - list->spanStart[span];
  uint32_t first = span * kSpanBlocks;
  uint32_t end = first + kSpanBlocks < list->blockCount ? first + kSpanBlocks : list->blockCount;
  uint32_t at = first;
  for (uint32_t b = first + 1; b < end; ++b) at += list->blockStart[b] <= rest ? 1 : 0;
  list->cursorOrder = at;
  list->cursorStart = slot - (rest - list->blockStart[at]);
  *order = at;
  *offset = rest - list->blockStart[at];
}

// ---- Ids, spares and room ----

PageBlock *take_spare(PageBlocks *list) {
  PageBlock *block = list->spares;
  list->spares = block->nextSpare;
  --list->spareCount;
  block->nextSpare = nullptr;
  block->used = 0;
  block->id = list->freeIds[--list->freeIdCount];
  list->byId[block->id] = block;
  return block;
}

// A block out of the list: its id is free again, and it is kept as a spare
// or released.
void give_back(PageBlocks *list, PageBlock *block) {
  list->byId[block->id] = nullptr;
  list->freeIds[list->freeIdCount++] = block->id;
  if (list->spareCount < kSparesKept) {
    block->nextSpare = list->spares;
    list->spares = block;
    ++list->spareCount;
  } else {
    block_release(block);
  }
}

// The scratch array serves one long run; it is not kept for the next.
void drop_scratch(PageBlocks *list) {
  block_release(list->scratch);
  list->scratch = nullptr;
  list->scratchRoom = 0;
}

void trim_spares(PageBlocks *list) {
  while (list->spareCount > kSparesKept) {
    PageBlock *block = list->spares;
    list->spares = block->nextSpare;
    --list->spareCount;
    block_release(block);
  }
}

// The order, id, free-id and start arrays share one allocation.
size_t room_bytes(uint32_t room) {
  return size_t(room) * (2 * sizeof(PageBlock *) + 2 * sizeof(uint32_t)) +
         size_t(room / kSpanBlocks + 1) * sizeof(uint32_t);
}

// Room for blocks blocks in all. False when memory is short, unchanged.
bool grow_room(PageBlocks *list, uint32_t blocks) {
  if (blocks <= list->room) return true;
  uint32_t room = list->room != 0 ? list->room : 8;
  while (room < blocks) room *= 2;
  auto *bytes = static_cast<uint8_t *>(block_alloc(room_bytes(room), true));
  if (!bytes) return false;
  auto **order = reinterpret_cast<PageBlock **>(bytes);
  auto **byId = order + room;
  auto *freeIds = reinterpret_cast<uint32_t *>(byId + room);
  auto *blockStart = freeIds + room;
  auto *spanStart = blockStart + room;
  uint32_t old = list->room;
  if (old != 0) {
    std::memcpy(order, list->order, sizeof(PageBlock *) * list->blockCount);
    std::memcpy(byId, list->byId, sizeof(PageBlock *) * old);
    std::memcpy(freeIds, list->freeIds, sizeof(uint32_t) * list->freeIdCount);
    std::memcpy(blockStart, list->blockStart, sizeof(uint32_t) * list->blockCount);
    std::memcpy(spanStart, list->spanStart, sizeof(uint32_t) * (old / kSpanBlocks + 1));
    block_release(list->order);
  }
  // The new ids, highest first, so that ids are drawn lowest first.
  for (uint32_t id = room; id-- > old;) freeIds[list->freeIdCount++] = id;
  list->order = order;
  list->byId = byId;
  list->freeIds = freeIds;
  list->blockStart = blockStart;
  list->spanStart = spanStart;
  list->room = room;
  return true;
}

// What the page at entry i of block keeps in its slot hint.
uint32_t locator_of(const PageBlock *block, uint32_t i) { return block->id << kOffsetBits | i; }

// Tells every page of block from entry from on its locator.
void give_ids(const PagePlacer &placer, const PageBlock *block, uint32_t from) {
  for (uint32_t i = from; i < block->used; ++i)
    placer.place(placer.context, block->pages[i], locator_of(block, i));
}

void list_free(PageBlocks *list) {
  for (uint32_t i = 0; i < list->blockCount; ++i) block_release(list->order[i]);
  while (list->spares) {
    PageBlock *block = list->spares;
    list->spares = block->nextSpare;
    block_release(block);
  }
  block_release(list->order);
  block_release(list->scratch);
  block_release(list);
}

void list_unlink(ZoTree *tree, PageBlocks *list) {
  if (list->openPrev) {
    list->openPrev->openNext = list->openNext;
  } else {
    tree->pageBlocksOpen = list->openNext;
  }
  if (list->openNext) list->openNext->openPrev = list->openPrev;
}

// Spreads total entries over the blocks order[first ..
// first + n), evenly, or filling each but the last when dense; entries from
// keepUpTo on in the first block, and all of the others, change blocks.
void spread(const PagePlacer &placer, PageBlocks *list, const uint32_t *entries, uint32_t first, uint32_t n,
            uint32_t total, bool dense, uint32_t keepUpTo) {
  uint32_t at = 0;
  for (uint32_t i = 0; i < n; ++i) {
    PageBlock *block = list->order[first + i];
    uint32_t share =
        dense ? (total - at < kBlockPages ? total - at : kBlockPages) : total / n + (i < total % n ? 1 : 0);
    std::memcpy(block->pages, entries + at, sizeof(uint32_t) * share);
    block->used = share;
    at += share;
    give_ids(placer, block, i == 0 ? keepUpTo : 0);
  }
}

} // namespace

// ---- Lookups ----

uint32_t page_blocks_child_slow(PageBlocks *list, uint32_t slot) {
  WVTREEN_ASSERT(slot < list->count);
  if (slot >= list->count) return 0;
  uint32_t order = 0, offset = 0;
  locate(list, slot, &order, &offset);
  list->memoPage = list->order[order]->pages[offset];
  list->memoSlot = slot;
  return list->memoPage;
}

namespace {

// The entry of page in block, or kBlockPages. Compares sixteen entries at a
// time without a branch (the compiler makes vector compares of them); the
// entries past used are read but masked off.
uint32_t find_in_block(const PageBlock *block, uint32_t page) {
  for (uint32_t base = 0; base < block->used; base += 16) {
    uint32_t hits = 0;
    for (uint32_t k = 0; k < 16; ++k) hits |= uint32_t(block->pages[base + k] == page) << k;
    uint32_t left = block->used - base;
    if (left < 16) hits &= (1u << left) - 1;
    if (hits != 0) return base + uint32_t(__builtin_ctz(hits));
  }
  return kBlockPages;
}

} // namespace

bool page_blocks_slot_slow(PageBlocks *list, uint32_t page, uint32_t locator, uint32_t *slot,
                           uint32_t *fresh) {
  uint32_t id = locator >> kOffsetBits;
  if (id >= list->room || !list->byId[id]) return false;
  const PageBlock *block = list->byId[id];
  uint32_t i = locator & (kBlockPages - 1);
  if (i >= block->used || block->pages[i] != page) i = find_in_block(block, page);
  if (i == kBlockPages) return false;
  if (fresh) *fresh = locator_of(block, i);
  if (list->cursorOrder != block->order) {
    list->cursorOrder = block->order;
    list->cursorStart = slots_before(list, block->order);
  }
  *slot = list->cursorStart + i;
  list->memoPage = page;
  list->memoSlot = *slot;
  return true;
}

// ---- Edits ----

int32_t page_blocks_reserve(PageBlocks *list, uint32_t count) {
  // An insert spreads a block and the new pages over at most
  // ceil(count / kBlockPages) + 1 blocks, all but one new (into an empty
  // list, over ceil(count / kBlockPages) new ones).
  uint32_t blocks = (count + kBlockPages - 1) / kBlockPages;
  if (!grow_room(list, list->blockCount + blocks)) return ZOTREE_E_NOMEM;
  while (list->spareCount < blocks) {
    auto *block = static_cast<PageBlock *>(block_alloc(sizeof(PageBlock), true));
    if (!block) return ZOTREE_E_NOMEM;
    block->nextSpare = list->spares;
    list->spares = block;
    ++list->spareCount;
  }
  // Runs of up to a block are spread from the stack.
  uint32_t scratch = count + kBlockPages;
  if (count > kBlockPages && list->scratchRoom < scratch) {
    auto *bytes = static_cast<uint32_t *>(block_alloc(sizeof(uint32_t) * scratch, false));
    if (!bytes) return ZOTREE_E_NOMEM;
    block_release(list->scratch);
    list->scratch = bytes;
    list->scratchRoom = scratch;
  }
  return 0;
}

void page_blocks_insert(PageBlocks *list, uint32_t slot, const uint32_t *pages, uint32_t count,
                        const PagePlacer &placer) {
  if (count == 0) return;
  if (list->blockCount == 0) {
    list->order[0] = take_spare(list);
    list->blockCount = 1;
    blocks_reindex(list);
  }
  uint32_t order = list->blockCount - 1, offset = list->order[order]->used;
  if (slot < list->count) locate(list, slot, &order, &offset);
  PageBlock *block = list->order[order];
  list->count += count;
  if (block->used + count <= kBlockPages) {
    std::memmove(block->pages + offset + count, block->pages + offset,
                 sizeof(uint32_t) * (block->used - offset));
    std::memcpy(block->pages + offset, pages, sizeof(uint32_t) * count);
    block->used += count;
    starts_add(list, order, count);
    list->cursorOrder = kNoCursor;
    list->memoPage = 0;
    for (uint32_t i = 0; i < count; ++i)
      placer.place(placer.context, pages[i], locator_of(block, offset + i));
    return;
  }
  // The block's entries with the new ones in their place, spread anew.
  uint32_t total = block->used + count;
  uint32_t local[2 * kBlockPages];
  uint32_t *merged = total <= 2 * kBlockPages ? local : list->scratch;
  std::memcpy(merged, block->pages, sizeof(uint32_t) * offset);
  std::memcpy(merged + offset, pages, sizeof(uint32_t) * count);
  std::memcpy(merged + offset + count, block->pages + offset, sizeof(uint32_t) * (block->used - offset));
  bool dense = order + 1 == list->blockCount && offset == block->used;
  uint32_t n = (total + kBlockPages - 1) / kBlockPages;
  std::memmove(list->order + order + n, list->order + order + 1,
               sizeof(PageBlock *) * (list->blockCount - order - 1));
  for (uint32_t i = 1; i < n; ++i) list->order[order + i] = take_spare(list);
  list->blockCount += n - 1;
  spread(placer, list, merged, order, n, total, dense, offset);
  blocks_reindex(list);
  trim_spares(list);
  drop_scratch(list);
}

namespace {

constexpr uint32_t kNoPair = UINT32_MAX;

// Whether a block at order from..end (exclusive) was emptied.
bool any_emptied(const PageBlocks *list, uint32_t from, uint32_t end) {
  for (uint32_t b = from; b < end; ++b) {
    if (list->order[b]->used == 0) return true;
  }
  return false;
}

// The first of the pairs (at - 1, at) and (at, at + 1) that merges: the two
// fit in one block and one of them is under kMergeBelow; else kNoPair.
uint32_t merge_pair(const PageBlocks *list, uint32_t at) {
  for (uint32_t pair = at > 0 ? at - 1 : 0; pair + 1 < list->blockCount && pair <= at; ++pair) {
    const PageBlock *left = list->order[pair];
    const PageBlock *right = list->order[pair + 1];
    if (left->used + right->used > kBlockPages) continue;
    if (left->used >= kMergeBelow && right->used >= kMergeBelow) continue;
    return pair;
  }
  return kNoPair;
}

} // namespace

void page_blocks_remove(PageBlocks *list, uint32_t slot, uint32_t count, uint32_t *pages,
                        const PagePlacer &placer) {
  if (count == 0) return;
  uint32_t first = 0, offset = 0;
  locate(list, slot, &first, &offset);
  uint32_t taken = 0;
  uint32_t order = first;
  for (; taken < count; ++order, offset = 0) {
    PageBlock *block = list->order[order];
    uint32_t take = block->used - offset < count - taken ? block->used - offset : count - taken;
    std::memcpy(pages + taken, block->pages + offset, sizeof(uint32_t) * take);
    std::memmove(block->pages + offset, block->pages + offset + take,
                 sizeof(uint32_t) * (block->used - offset - take));
    block->used -= take;
    taken += take;
    starts_add(list, order, -int64_t(take));
  }
  list->count -= count;
  list->cursorOrder = kNoCursor;
  list->memoPage = 0;
  for (uint32_t i = 0; i < count; ++i) placer.place(placer.context, pages[i], slot + i);
  // While no block comes or goes, the starts just counted are all that
  // changed: one block touched and still at least half full (or alone), or
  // no block emptied and none that merges.
  const PageBlock *block = list->order[first];
  if (order == first + 1 && (block->used >= kMergeBelow || list->blockCount == 1)) return;
  if (!any_emptied(list, first, order) && merge_pair(list, first) == kNoPair) return;
  // Emptied blocks leave; then the first touched block, or the one now in
  // its place, merges with a neighbour when the two fit in one.
  uint32_t kept = first;
  for (uint32_t i = first; i < list->blockCount; ++i) {
    PageBlock *at = list->order[i];
    if (at->used == 0 && i < order) {
      give_back(list, at);
    } else {
      list->order[kept++] = at;
    }
  }
  list->blockCount = kept;
  uint32_t pair = merge_pair(list, first < list->blockCount ? first : list->blockCount);
  if (pair != kNoPair) {
    PageBlock *left = list->order[pair];
    PageBlock *right = list->order[pair + 1];
    uint32_t from = left->used;
    std::memcpy(left->pages + from, right->pages, sizeof(uint32_t) * right->used);
    left->used += right->used;
    give_ids(placer, left, from);
    give_back(list, right);
    std::memmove(list->order + pair + 1, list->order + pair + 2,
                 sizeof(PageBlock *) * (list->blockCount - pair - 2));
    --list->blockCount;
  }
  blocks_reindex(list);
}

// ---- Making and freeing ----

PageBlocks *page_blocks_new() {
  auto *list = static_cast<PageBlocks *>(block_alloc(sizeof(PageBlocks), true));
  if (list) list->cursorOrder = kNoCursor;
  return list;
}

void page_blocks_discard(PageBlocks *list) { list_free(list); }

bool page_blocks_fill(ZoTree *tree, PageBlocks *list, const uint8_t *record, uint32_t n,
                      const PagePlacer &placer) {
  // Dense blocks, as a list built by appends would have.
  uint32_t blocks = (n + kBlockPages - 1) / kBlockPages;
  bool made = grow_room(list, blocks + 2);
  for (uint32_t b = 0; made && b < blocks; ++b) {
    auto *block = static_cast<PageBlock *>(block_alloc(sizeof(PageBlock), true));
    made = block != nullptr;
    if (!made) break;
    block->nextSpare = nullptr;
    block->id = list->freeIds[--list->freeIdCount];
    block->used = 0;
    list->byId[block->id] = block;
    list->order[list->blockCount++] = block;
  }
  if (!made) {
    list_free(list);
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    PageBlock *block = list->order[i / kBlockPages];
    block->pages[block->used++] = br_child(record, i);
  }
  for (uint32_t b = 0; b < blocks; ++b) give_ids(placer, list->order[b], 0);
  list->count = n;
  blocks_reindex(list);
  list->openNext = tree->pageBlocksOpen;
  if (list->openNext) list->openNext->openPrev = list;
  tree->pageBlocksOpen = list;
  return true;
}

void page_blocks_free(ZoTree *tree, PageBlocks *list) {
  list_unlink(tree, list);
  list_free(list);
}

void page_blocks_free_all(ZoTree *tree) {
  while (PageBlocks *list = tree->pageBlocksOpen) {
    tree->pageBlocksOpen = list->openNext;
    list_free(list);
  }
}

void page_blocks_footprint(const ZoTree *tree, size_t *bytes, size_t *pages) {
  *bytes = 0;
  *pages = 0;
  for (const PageBlocks *list = tree->pageBlocksOpen; list; list = list->openNext) {
    *bytes += sizeof(PageBlocks) + sizeof(PageBlock) * (list->blockCount + list->spareCount) +
              (list->room != 0 ? room_bytes(list->room) : 0) + sizeof(uint32_t) * list->scratchRoom;
    *pages += list->count;
  }
}
