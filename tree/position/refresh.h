// The position refresh: brings one cached value of a node up to date on
// demand (its slotHint, or its leadIn of a lower level), renumbering only the
// stale stretch of its parent's children between the parent's mark and the
// node.
#ifndef WVTREEN_POSITION_REFRESH_H
#define WVTREEN_POSITION_REFRESH_H

#include <cstdint>

#include "wvtreen.h"

// level is at most the node's own level; a page treats every level as 0.
// 0 for the root; ZOTREE_E_STALE when the parent does not list the node at
// or after the mark; node access failures.
int32_t position_refresh(ZoTree *tree, uint32_t node, uint32_t level);

// ---- Pieces for callers that already hold the parent pinned ----
// (find and count walk down or up a path and keep each record pinned once.)

// Entries of a pinned record's child list that may be read: childCount, cut
// to what the record can hold; 0 for a page. A damaged count can then never
// send a read past the record.
uint32_t listed_children(const uint8_t *record);

// Own-slot refresh of node (of level nodeLevel, cached slot hint) under its
// parent, whose record parentRec the caller holds pinned; *slot receives the
// node's real slot. ZOTREE_E_STALE when the parent does not list the node at
// or after its mark (or has no mark of that level); pin failures.
int32_t refresh_slot_under(ZoTree *tree, uint8_t *parentRec, uint32_t node, uint32_t nodeLevel, uint32_t hint,
                           uint32_t *slot);

// Lead-in refresh of level l for the child at slot (whose slot is known to
// be right) under the pinned parentRec: renumbers the stale stretch from the
// parent's mark of level l up to slot and raises the mark over it.
// ZOTREE_E_STALE when the stretch runs past the list or meets a child with no
// level-l group; pin failures.
int32_t refresh_lead_in_under(ZoTree *tree, uint8_t *parentRec, uint32_t l, uint32_t slot);

#endif
