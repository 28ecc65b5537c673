// The index pool: spare node indices, drawn from nextIndex a few at a time,
// that ZoTreeNodeNew hands out from the head. The only code that links or
// unlinks pool entries; each entry is a block of its own.
#ifndef WVTREEN_STORE_POOL_H
#define WVTREEN_STORE_POOL_H

#include <cstdint>

#include "store/handle.h"

// True when the pool holds no index.
inline bool pool_empty(const ZoTree *tree) { return tree->pool.next == &tree->pool; }
// Unlinks the head entry and gives its index; the pool must not be empty.
uint32_t pool_take_head(ZoTree *tree);
// Takes index out of the pool when it is still waiting there, so that
// ZoTreeNodeNew never hands out an index a restored record holds.
void pool_withdraw(ZoTree *tree, uint32_t index);
// Releases every entry; the pool is left empty.
void pool_release_all(ZoTree *tree);

// Draws a never-used index and creates its record, in no child list; the
// index goes to *out. ZOTREE_E_PARAM for level 1 (the root's) or a level
// above 255, before any index is drawn; ZOTREE_E_NOMEM when the pool cannot
// be refilled (memory, or every index up to kHighestIndex is spent); node
// creation's failure otherwise, with the index spent.
int32_t node_new(ZoTree *tree, uint32_t level, uint32_t *out);

#endif
