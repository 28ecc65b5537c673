// The form of a level-1 branch's list of pages: entries in its record, or
// page blocks outside it (store/page_blocks.h). Here alone is decided when a
// list moves into blocks and back, and here the pages of a list in blocks
// are told their locators, through node access.
//
// How a branch record says so (store/record.h owns the bytes): childOffset
// is kListInBlocks, and the first pointer-sized bytes of its child list
// hold the PageBlocks. childCount stays the list's length. A page listed
// there keeps its locator, not a slot, where its slot hint would be: every
// reader of a page's stored slot either asks page_blocks_slot or shows
// stored_slot_hint. The branch's mark of level 0 stays at its child count:
// every slot is known, and saves and node info show real slots for these
// pages.
//
// Only lists built by edits move into blocks, and only when every entry is
// a page of the branch listed once; a list that is not (a damaged stream's)
// keeps the renumbering path, with its checks.
#ifndef WVTREEN_STORE_LIST_FORM_H
#define WVTREEN_STORE_LIST_FORM_H

#include <cstdint>

#include "store/handle.h"
#include "store/page_blocks.h"

// List length at which a level-1 branch's pages move into blocks, chosen by
// measurement (docs/performance.md): below it the plain list in the record
// with its lazily renumbered slot hints is as fast.
constexpr uint32_t kPageBlocksFrom = 256;
// Never: the renumbering path everywhere (the tests' reference).
constexpr uint32_t kPageBlocksNever = UINT32_MAX;
// A list in blocks goes back to its record below 1 / kPageBlocksBackShare of
// the length that moves one in, so that a list edited around that length
// does not move at every edit.
constexpr uint32_t kPageBlocksBackShare = 2;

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
// Whether a list in blocks, count entries long after a take, goes back.
inline bool page_blocks_undue(const ZoTree *tree, uint32_t count) {
  return count < page_blocks_from(tree) / kPageBlocksBackShare;
}

// ---- Edits of a list in blocks (callers: put and take children) ----

// page_blocks_insert, each page whose locator changes told it.
void blocks_insert(ZoTree *tree, PageBlocks *list, uint32_t slot, const uint32_t *pages, uint32_t count);
// page_blocks_remove, each page taken out given its former slot as its slot
// hint and each page a merge moves its locator.
void blocks_remove(ZoTree *tree, PageBlocks *list, uint32_t slot, uint32_t count, uint32_t *pages);

// ---- Changing form ----

// Moves the list of branch, a level-1 record pinned as record, into page
// blocks when every entry is a page that names it, listed once, and gives
// back the record's list room (the record is replaced by a smaller copy:
// callers find it again by index). Best effort: false, with the list as it
// was, when it is not or memory is short (the renumbering path serves it
// then).
bool list_to_blocks(ZoTree *tree, uint32_t branch, uint8_t *record);
// Moves the pages of branch (record, held in blocks) back into its record,
// resized to hold them, giving each its slot; the blocks are freed. False,
// with nothing changed, when memory is short. The record may be replaced.
bool list_to_record(ZoTree *tree, uint32_t branch, uint8_t *record);

// ---- Reading ----

// The slot hint of a pinned record as a stored value reads: a page in
// blocks shows its slot, any other record its field.
uint32_t stored_slot_hint(ZoTree *tree, const uint8_t *record);

#endif
