// Page blocks: the counted form of a long list of pages.
//
// A level-1 branch's long list of pages can be kept in blocks outside its
// record (store/list_form.h decides when): a tree of three levels (spans of
// blocks, blocks of up to kBlockPages pages, pages) in which every block
// knows how many pages come before it, so that an edit moves the entries of
// a block or two, not the list's tail, and a page's slot or the page at a
// slot is found in a few dozen steps at any length, without renumbering
// anything.
//
// A page listed here keeps a locator in its record where a slot hint would
// be: its block's id and its place in the block when last written, which
// edits of the block may have moved. This module holds the blocks alone and
// pins nothing: an edit tells each page whose locator changes through the
// caller's PagePlacer, which writes the record (store/list_form.cpp).
#ifndef WVTREEN_STORE_PAGE_BLOCKS_H
#define WVTREEN_STORE_PAGE_BLOCKS_H

#include <cstddef>
#include <cstdint>

#include "store/handle.h"

// Pages per block: an edit moves at most this many entries, and a locator
// keeps a page's place in its block in kOffsetBits bits under the block's id.
constexpr uint32_t kOffsetBits = 7;
constexpr uint32_t kBlockPages = 1u << kOffsetBits;
static_assert(kBlockPages % 16 == 0, "blocks are searched sixteen entries at a time");
// A block under this many pages merges with a neighbour when the two fit in
// one: blocks then stay half full on the whole, and a take that empties
// most of a block leaves no run of near-empty blocks for lookups to cross.
constexpr uint32_t kMergeBelow = kBlockPages / 2;
// Blocks per span of the index over the blocks: a list of 65,535 pages has
// at most 1,024 blocks (every block half full), 32 spans, so both counts of
// a lookup stay within a few dozen compares.
constexpr uint32_t kSpanBlocks = 32;

// Where an edit of the blocks tells a page what its record's slot hint
// field now holds: its locator, or its former slot for a page taken out.
struct PagePlacer {
  void (*place)(void *context, uint32_t page, uint32_t value);
  void *context;
};

struct PageBlock {
  uint32_t used;        // pages in use
  uint32_t id;          // what its pages keep in their slot hint
  uint32_t order;       // its place among the list's blocks
  PageBlock *nextSpare; // while reserved: the next reserved block
  uint32_t pages[kBlockPages];
};

struct PageBlocks {
  PageBlocks *openNext; // the tree's open lists, for ZoTreeDone
  PageBlocks *openPrev;
  uint32_t count;       // pages listed
  uint32_t blockCount;  // blocks in use, in order[0 .. blockCount)
  uint32_t room;        // entries of order, byId, freeIds and blockStart
  PageBlock **order;    // blocks in list order
  uint32_t *blockStart; // pages before each block within its span
  uint32_t *spanStart;  // pages before each span of kSpanBlocks blocks
  PageBlock **byId;     // block of each id; null for a free id
  uint32_t *freeIds;    // ids not in use, freeIdCount of them
  uint32_t freeIdCount;
  PageBlock *spares; // blocks reserved for the next edit, spareCount of them
  uint32_t spareCount;
  uint32_t *scratch; // room for scratchRoom entries, for edits that span blocks
  uint32_t scratchRoom;
  uint32_t cursorOrder; // the block last found by slot, and its first slot
  uint32_t cursorStart;
  uint32_t memoPage; // the page last found and its slot, so that a walk that
  uint32_t memoSlot; // asks for the slot of the page it just reached scans nothing
};

// ---- Lookups ----

// The page at slot (below count); moves the cursor and the memo. Inline for
// a walk's next slot, which lies in the block found last.
uint32_t page_blocks_child_slow(PageBlocks *list, uint32_t slot);
inline uint32_t page_blocks_child(PageBlocks *list, uint32_t slot) {
  if (list->cursorOrder < list->blockCount && slot >= list->cursorStart) {
    const PageBlock *block = list->order[list->cursorOrder];
    if (slot - list->cursorStart < block->used) {
      list->memoPage = block->pages[slot - list->cursorStart];
      list->memoSlot = slot;
      return list->memoPage;
    }
  }
  return page_blocks_child_slow(list, slot);
}
// The slot of page, whose slot hint field holds locator (block id and
// place); false when the list does not hold page in that block (a page of
// another list, taken out, or named by a damaged record). *fresh, when not
// null, receives the locator as it should read now. Moves the cursor and
// the memo. Inline for the page found last, as a walk asks for the page it
// reached.
bool page_blocks_slot_slow(PageBlocks *list, uint32_t page, uint32_t locator, uint32_t *slot,
                           uint32_t *fresh);
inline bool page_blocks_slot(PageBlocks *list, uint32_t page, uint32_t locator, uint32_t *slot,
                             uint32_t *fresh = nullptr) {
  if (page == list->memoPage && page != 0) {
    *slot = list->memoSlot;
    return true;
  }
  return page_blocks_slot_slow(list, page, locator, slot, fresh);
}

// ---- Edits (caller: store/list_form.cpp) ----

// Makes sure the next insert of count pages cannot fail. ZOTREE_E_NOMEM,
// with the list unchanged.
int32_t page_blocks_reserve(PageBlocks *list, uint32_t count);
// Inserts count pages at slot (0..count) and places each page whose
// locator changes; page_blocks_reserve(count) must have succeeded just
// before.
void page_blocks_insert(PageBlocks *list, uint32_t slot, const uint32_t *pages, uint32_t count,
                        const PagePlacer &placer);
// Removes count pages from slot on into pages, placing each at its former
// slot, and the pages a merge moves at their new locators.
void page_blocks_remove(PageBlocks *list, uint32_t slot, uint32_t count, uint32_t *pages,
                        const PagePlacer &placer);

// ---- Making and freeing ----

// An empty list, or null when memory is short.
PageBlocks *page_blocks_new();
// Frees a list that page_blocks_fill has not taken.
void page_blocks_discard(PageBlocks *list);
// Fills the new list with the n entries of record's list in the record (a
// pinned level-1 branch), in dense blocks, places every page and opens the
// list in tree. False when memory is short, with the list freed.
bool page_blocks_fill(ZoTree *tree, PageBlocks *list, const uint8_t *record, uint32_t n,
                      const PagePlacer &placer);
// Closes and frees a filled list.
void page_blocks_free(ZoTree *tree, PageBlocks *list);
// Frees every list of the tree (ZoTreeDone).
void page_blocks_free_all(ZoTree *tree);

// Bytes the tree's page blocks take (blocks, spares, arrays, scratch) and
// the pages they list, for the memory figures.
void page_blocks_footprint(const ZoTree *tree, size_t *bytes, size_t *pages);

#endif
