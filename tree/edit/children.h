// Child lists and level counts: the only way structural edits change a child
// list. Both operations keep the level counts of the parent and of every
// ancestor exact and lower the position marks; they are all-or-nothing: on
// failure every count, parent index, flag and child list is as it was (only
// lowered marks may remain).
#ifndef WVTREEN_EDIT_CHILDREN_H
#define WVTREEN_EDIT_CHILDREN_H

#include <cstdint>

#include "wvtreen.h"

// Inserts count nodes (one level below parent, in no child list) at slot
// (0..childCount). ZOTREE_E_PARAM for a run or a resulting list above 65,535;
// ZOTREE_E_NOMEM from a growth; node access and slot lookup failures.
int32_t children_put(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, const uint32_t *nodes);
// Removes the children at slot .. slot+count-1 into nodes and marks them
// detached. ZOTREE_E_STALE when the run does not lie within the child list;
// ZOTREE_E_PARAM for a run above 65,535.
int32_t children_take(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, uint32_t *nodes);

#endif
