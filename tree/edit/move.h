// Moving a run of peers to a new place, as one take and one put.
#ifndef WVTREEN_EDIT_MOVE_H
#define WVTREEN_EDIT_MOVE_H

#include <cstdint>

#include "wvtreen.h"

// Moves the run of up to count peers from src right after dest (same level)
// or to the front of the first branch one level above src in dest's
// sub-tree. Returns the number moved (0 for count 0, with nothing changed),
// or ZOTREE_E_PARAM (src = dest, moving the root), ZOTREE_E_PATH (no such
// branch under dest), ZOTREE_E_NOMEM (the scratch array of a run of two or
// more), ZOTREE_E_STALE, ZOTREE_E_INTERNAL (the slot lookup and the child
// list disagree about where src stands); the structure is unchanged on
// every failure (only lowered position marks remain).
int32_t node_move(ZoTree *tree, uint32_t dest, uint32_t src, uint32_t count);

#endif
