// Find and count: between a node and its position among the nodes of one
// level, and the slot lookup every step and edit is built on. Served from
// the position index, made current on the way (position/refresh.h).
#ifndef WVTREEN_POSITION_FIND_COUNT_H
#define WVTREEN_POSITION_FIND_COUNT_H

#include <cstdint>

#include "wvtreen.h"

// Writes to *count how many nodes of node's own level come before it within
// its ancestor of the asked level (arg >= 0) or arg levels up (arg < 0; -1
// gives the slot). Its own level gives 0; a level above the root's counts
// within the whole tree; a node in no child list gives its cached slot.
// Pin and refresh failures (ZOTREE_E_STALE also for an ancestor not above
// the node's level), with *count unchanged.
int32_t node_count(ZoTree *tree, uint32_t node, int32_t arg, uint32_t *count);

// The slot of node in its parent's child list, made right through the
// position refresh: node_count with arg -1. No child list is ever searched
// for a node; this is the one way to its slot.
inline int32_t node_slot(ZoTree *tree, uint32_t node, uint32_t *slot) {
  return node_count(tree, node, -1, slot);
}

// Writes to *result the node at 0-based position among node's descendants of
// level l (node itself for its own level and position 0); 0 on every
// failure. ZOTREE_E_PATH when there is no node there (l above node's level
// included); pin and refresh failures. A lookup, not a step: the node found
// is neither pinned nor checked against its parent.
int32_t find_node(ZoTree *tree, uint32_t node, uint32_t position, uint32_t l, uint32_t *result);
// find_node for walks that step to the node found: the last step down is a
// checked one (position/refresh.h), so a damaged list cannot lead the walk
// into another parent's children.
int32_t find_node_checked(ZoTree *tree, uint32_t node, uint32_t position, uint32_t l, uint32_t *result);

#endif
