// The position refresh: brings one cached value of a node up to date on
// demand (its slotHint, or its leadIn of a lower level), renumbering only the
// stale stretch of its parent's children between the parent's mark and the
// node.
#ifndef WVTREEN_POSITION_REFRESH_H
#define WVTREEN_POSITION_REFRESH_H

#include <cstdint>

#include "store/child_list.h"
#include "store/node_access.h"
#include "store/record.h"
#include "wvtreen.h"

// Makes node's cached positions right for level: always its slotHint (its
// slot in the parent's list) and, for a level below the node's own, also its
// leadIn of that level (the parent's descendants of that level before it).
// Only the stale stretch of the parent's children, from the parent's mark up
// to node, is renumbered, and the mark is raised over it. level is at most
// the node's own level; a page treats every level as 0. 0 for the root
// (nothing cached to make right); ZOTREE_E_STALE when the parent does not
// list the node at or after the mark; node access failures.
int32_t position_refresh(ZoTree *tree, uint32_t node, uint32_t level);

// ---- Pieces for callers that already hold the parent pinned ----
// (find and count walk down or up a path and keep each record pinned once;
// listed_children of store/node_access.h bounds every child-list read.)

// Own-slot refresh of node (of level nodeLevel, cached slot hint) under its
// parent, whose record parentRecord the caller holds pinned; *slot receives the
// node's real slot. ZOTREE_E_STALE when the parent does not stand exactly one
// level above the node, or does not list it at or after its mark, or when the
// renumbering meets a child that does not name the parent or is not of the
// node's level; pin failures. A parent whose pages are held in page blocks
// knows every slot: hint is the page's locator, nothing is renumbered and
// its mark stays at its child count.
int32_t refresh_slot_under_slow(ZoTree *tree, uint8_t *parentRecord, uint32_t node, uint32_t nodeLevel,
                                uint32_t hint, uint32_t *slot);
// Inline for the common case, a hint that names the node under a parent one
// level up; the full path makes the same checks again and does the rest.
inline int32_t refresh_slot_under(ZoTree *tree, uint8_t *parentRecord, uint32_t node, uint32_t nodeLevel,
                                  uint32_t hint, uint32_t *slot) {
  if (fast_forms_on(tree) && rec_level(parentRecord) == nodeLevel + 1 &&
      slot_hint_names(parentRecord, hint, node)) {
    *slot = hint;
    return 0;
  }
  return refresh_slot_under_slow(tree, parentRecord, node, nodeLevel, hint, slot);
}

// Pins node and its parent and makes node's slotHint right under the parent,
// the first half of every slot lookup. On 0 with *parent not 0, the parent
// stays pinned (the caller releases it), node is released, and *level and
// *slot are node's; *parent 0 means node is the root and nothing is pinned.
// Pin failures and refresh_slot_under's leave nothing pinned.
int32_t refresh_own_slot(ZoTree *tree, uint32_t node, uint32_t *parent, uint8_t **parentRecord,
                         uint32_t *level, uint32_t *slot);

// Lead-in refresh of level l for the child at slot (whose slot is known to
// be right) under the pinned parentRecord: renumbers the stale stretch from the
// parent's mark of level l up to slot and raises the mark over it.
// ZOTREE_E_STALE when the stretch runs past the list or meets a child with no
// level-l group or that does not name the parent; pin failures.
int32_t refresh_lead_in_under_slow(ZoTree *tree, uint8_t *parentRecord, uint32_t l, uint32_t slot);
// Inline for the common case, a lead-in below the parent's mark.
inline int32_t refresh_lead_in_under(ZoTree *tree, uint8_t *parentRecord, uint32_t l, uint32_t slot) {
  if (fast_forms_on(tree) && rec_level(parentRecord) > l && br_valid_up_to(parentRecord, l) > slot) return 0;
  return refresh_lead_in_under_slow(tree, parentRecord, l, slot);
}

// ---- Checked steps down ----
// Every walk that goes from a branch to one of its children goes through
// these, so a damaged child list can neither lead a walk into another
// parent's children nor back to a node it has passed: a list that names an
// ancestor, a node twice, or a node of another parent ends the walk with
// ZOTREE_E_STALE instead.

// The child at slot of the pinned branch parentRecord, checked as a step down:
// it stands exactly one level below, names the branch as its parent, and
// stands at slot (its cached slot, refreshed when it does not say so).
// ZOTREE_E_PATH when slot lies past the list (a page has none);
// ZOTREE_E_STALE when a check fails; refresh failures. A child without a
// record is given unchecked (nothing can be reached from it). *child is
// written only on success. On a sound tree this costs the child's pin.
int32_t child_at_slot_under(ZoTree *tree, uint8_t *parentRecord, uint32_t slot, uint32_t *child);
// As child_at_slot_under, pinning parent for the call.
int32_t child_at_slot(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t *child);

#endif
