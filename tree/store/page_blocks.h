// Page blocks: the counted form of a long list of pages.
//
// A level-1 branch whose list has reached pageBlocksFrom pages keeps it,
// from its first edit before its end on, in blocks outside its record: a tree of three levels (groups of
// blocks, blocks of up to 128 pages, pages) in which every block knows how many pages come before it, so that
// an edit moves the entries of a block or two, not the list's tail, and a page's slot or the page at a slot
// is found in a few dozen steps at any length, without renumbering anything.
//
// How a branch record says so (store/record.h owns the bytes): childOffset
// is kListInBlocks, and the first pointer-sized bytes of its child list
// hold the PageBlocks. childCount stays the list's length. A page listed
// there keeps in its slotHint field its block's id and its place in the
// block, not a slot: every reader of a page's slot hint either asks
// page_blocks_slot or shows stored_slot_hint.
// The branch's mark of level 0 stays at its child count: every slot is
// known, and saves and node info show real slots for these pages.
//
// Only lists built by edits move into blocks, and only when every entry is
// a page of the branch listed once; a list that is not (a damaged stream's)
// keeps the renumbering path, with its checks.
#ifndef WVTREEN_STORE_PAGE_BLOCKS_H
#define WVTREEN_STORE_PAGE_BLOCKS_H

#include <cstddef>
#include <cstdint>

#include "store/handle.h"

// List length at which a level-1 branch's pages move into blocks, chosen by
// measurement (docs/performance.md): below it the plain list in the record
// with its lazily renumbered slot hints is as fast. A list in blocks goes
// back to the record once it falls below half of it.
constexpr uint32_t kPageBlocksFrom = 256;
// Never: the renumbering path everywhere (the tests' reference).
constexpr uint32_t kPageBlocksNever = UINT32_MAX;
// Blocks per group of the index over the blocks.
constexpr uint32_t kGroupBlocks = 32;
// Pages per block: an edit moves at most this many entries. A page's slot
// hint holds its block's id above kOffsetBits bits of its place in the
// block when last written, which edits of the block may have moved.
constexpr uint32_t kOffsetBits = 7;
constexpr uint32_t kBlockPages = 1u << kOffsetBits;
static_assert(kBlockPages % 16 == 0, "blocks are searched sixteen entries at a time");

inline uint32_t page_blocks_from(const ZoTree *tree) {
  return tree->pageBlocksFrom != 0 ? tree->pageBlocksFrom : kPageBlocksFrom;
}
// For tests: sets the list length at which pages move into blocks.
inline void page_blocks_set_from(ZoTree *tree, uint32_t pages) { tree->pageBlocksFrom = pages; }
// Whether the list of a branch of level, count entries long after an edit,
// should move into blocks: a level-1 list of pages that has reached the
// threshold and was edited before its end. A list only ever appended to (or
// cut at its end) keeps its plain form: there every slot hint stays right,
// and reads are cheapest.
inline bool page_blocks_due(const ZoTree *tree, uint32_t level, uint32_t count, bool beforeEnd) {
  return level == 1 && beforeEnd && count >= page_blocks_from(tree);
}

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
  uint32_t *blockStart; // pages before each block within its group
  uint32_t *groupStart; // pages before each group of kGroupBlocks blocks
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

// The page at slot (below count). Inline for a walk's next slot, which
// lies in the block found last.
uint32_t page_blocks_child_located(PageBlocks *list, uint32_t slot);
inline uint32_t page_blocks_child(PageBlocks *list, uint32_t slot) {
  if (list->cursorOrder < list->blockCount && slot >= list->cursorStart) {
    const PageBlock *block = list->order[list->cursorOrder];
    if (slot - list->cursorStart < block->used) {
      list->memoPage = block->pages[slot - list->cursorStart];
      list->memoSlot = slot;
      return list->memoPage;
    }
  }
  return page_blocks_child_located(list, slot);
}
// The slot of page, whose slot hint field holds locator (block id and
// place); false when the list does not hold page in that block (a page of
// another list, taken out, or named by a damaged record). *fresh, when not
// null, receives the locator as it should read now.
// Inline for the page found last, as a walk asks for the page it reached.
bool page_blocks_slot_found(PageBlocks *list, uint32_t page, uint32_t locator, uint32_t *slot,
                            uint32_t *fresh);
inline bool page_blocks_slot(PageBlocks *list, uint32_t page, uint32_t locator, uint32_t *slot,
                             uint32_t *fresh = nullptr) {
  if (page == list->memoPage && page != 0) {
    *slot = list->memoSlot;
    return true;
  }
  return page_blocks_slot_found(list, page, locator, slot, fresh);
}

// ---- Edits (callers: put and take children) ----

// Makes sure the next insert of count pages cannot fail. ZOTREE_E_NOMEM,
// with the list unchanged.
int32_t page_blocks_reserve(PageBlocks *list, uint32_t count);
// Inserts count pages at slot (0..count) and gives each its block's id;
// page_blocks_reserve(count) must have succeeded just before.
void page_blocks_insert(ZoTree *tree, PageBlocks *list, uint32_t slot, const uint32_t *pages, uint32_t count);
// Removes count pages from slot on into pages, each given its former slot
// as its slot hint.
void page_blocks_remove(ZoTree *tree, PageBlocks *list, uint32_t slot, uint32_t count, uint32_t *pages);

// ---- Changing form ----

// Moves the list of branch, a level-1 record pinned as record, into page
// blocks when every entry is a page that names it, listed once, and gives
// back the record's list room (the record is replaced by a smaller copy:
// callers find it again by index). Best effort: false, with the list as it
// was, when it is not or memory is short (the renumbering path serves it
// then).
bool page_blocks_adopt(ZoTree *tree, uint32_t branch, uint8_t *record);
// Moves the pages of branch (record, held in blocks) back into its record,
// resized to hold them, giving each its slot; the blocks are freed. False,
// with nothing changed, when memory is short. The record may be replaced.
bool page_blocks_release(ZoTree *tree, uint32_t branch, uint8_t *record);
// Frees every list of the tree (ZoTreeDone).
void page_blocks_free_all(ZoTree *tree);

// Bytes the tree's page blocks take (blocks, spares, arrays, scratch) and
// the pages they list, for the memory figures.
void page_blocks_footprint(const ZoTree *tree, size_t *bytes, size_t *pages);

// The slot hint of a pinned record as a stored value reads: a page in
// blocks shows its slot, any other record its field.
uint32_t stored_slot_hint(ZoTree *tree, const uint8_t *record);

#endif
