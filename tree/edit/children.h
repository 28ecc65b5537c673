// Child lists and level counts: the only way structural edits change a child
// list. Both operations keep the level counts of the parent and of every
// ancestor exact and lower the position marks.
//
// What a failure leaves: every step that can fail comes before the first
// change (the pins of the parent, the run and every ancestor, the slot
// lookups, and put's growth of the list, which leaves the old record on
// failure). The steps after it only pin nodes the same call has pinned
// already, and such a pin cannot fail: node access keeps every record it
// made for an index until the tree is done (a resize replaces it by a copy,
// a newer record of the index hides it), so an index that pinned once pins
// again. That holds for take's detached flags too, set after its list is
// rewritten. So on failure every count, parent index, flag and child list
// is as it was and no mark is lowered; only positions the slot lookups
// refreshed may differ (correct values, and marks raised over them).
#ifndef WVTREEN_EDIT_CHILDREN_H
#define WVTREEN_EDIT_CHILDREN_H

#include <cstdint>

#include "wvtreen.h"

// Capacity for a list that must hold count entries. Ahead by 2 below 6
// entries, by half the count up to 512, by 512 beyond: adding children one
// at a time then resizes a record about log1.5(K) times up to 512 children
// (12 times for 512) and once per 512 after, while a list wastes at most a
// third of its room, or 2 KB.
inline uint32_t grown_capacity(uint32_t count) {
  if (count <= 5) return count + 2;
  if (count <= 512) return count + count / 2;
  return count + 512;
}

// Inserts count nodes (one level below parent, in no child list) at slot
// (0..childCount); the former children from slot on follow them.
// ZOTREE_E_PARAM for a null run, a run or resulting list above 65,535, or a
// slot past the list's end; ZOTREE_E_PATH (-4506) for a page as parent or a
// member not one level below it; ZOTREE_E_NOMEM from a growth;
// ZOTREE_E_STALE for a count the record cannot hold or ancestors whose
// levels do not rise; node access and slot lookup failures. Nothing changes
// on failure.
int32_t children_put(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, const uint32_t *nodes);
// Removes the children at slot .. slot+count-1 into nodes, closes the gap
// and marks them detached (they keep naming parent). ZOTREE_E_STALE when
// the run does not lie within the child list, for a page as parent, a child
// not one level below it, a count the record cannot hold or ancestors whose
// levels do not rise; ZOTREE_E_PARAM for a null array or a run above
// 65,535; node access and slot lookup failures. Only nodes may have been
// written on failure.
int32_t children_take(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, uint32_t *nodes);

#endif
