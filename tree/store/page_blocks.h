// Page blocks: the counted form of a long list of pages.
//
// A level-1 branch whose list reaches pageBlocksFrom pages keeps it in
// blocks outside its record, with the pages per block counted, so that an
// edit moves the entries of one block, not the list's tail, and a page's
// slot or the page at a slot is found in O(log N) without renumbering.
#ifndef WVTREEN_STORE_PAGE_BLOCKS_H
#define WVTREEN_STORE_PAGE_BLOCKS_H

#include <cstdint>

#include "store/handle.h"

// List length at which a level-1 branch's pages move into blocks, chosen by
// measurement (docs/performance.md): below it the plain list in the record
// with its lazily renumbered slot hints is faster.
constexpr uint32_t kPageBlocksFrom = 256;
// Never: the renumbering path everywhere (the tests' reference).
constexpr uint32_t kPageBlocksNever = UINT32_MAX;

inline uint32_t page_blocks_from(const ZoTree *tree) {
  return tree->pageBlocksFrom != 0 ? tree->pageBlocksFrom : kPageBlocksFrom;
}
// For tests: sets the list length at which pages move into blocks.
inline void page_blocks_set_from(ZoTree *tree, uint32_t pages) { tree->pageBlocksFrom = pages; }

#endif
