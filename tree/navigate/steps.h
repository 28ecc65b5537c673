// Parent, pre-order and peer steps: one neighbour of a node, never above
// the top node. Every walk of the library is built from these.
//
// Each writes 0 to *result first and leaves it 0 on failure. The end of a
// walk is ZOTREE_E_PATH (kWalkEnd): past the last node, before the first, at
// top and at the root. A damaged tree ends a step with ZOTREE_E_STALE; every
// step down is a checked one (position/refresh.h), so no step leads into
// another parent's children or in circles.
#ifndef WVTREEN_NAVIGATE_STEPS_H
#define WVTREEN_NAVIGATE_STEPS_H

#include <cstdint>

#include "wvtreen.h"

// The status that ends every walk.
constexpr int32_t kWalkEnd = ZOTREE_E_PATH;

// Parent of node within top. kWalkEnd for top itself (node is not read) or
// the root; ZOTREE_E_STALE for a parent not exactly one level above node (a
// parent without a record, as the top node of a restored branch names, is
// given as it stands); pin failures.
int32_t parent_step(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
// The child of node's parent at node's slot + offset (+1 or -1). kWalkEnd
// at either end of the list, for top and for the root; pin, slot lookup and
// checked-step failures.
int32_t peer_step(ZoTree *tree, uint32_t top, uint32_t node, int offset, uint32_t *result);
// Pre-order successor within top: the first child, else the next peer of
// node or of its nearest ancestor below top that has one. kWalkEnd after
// the last node of top's sub-tree; pin and lookup failures.
int32_t next_step(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
// Pre-order predecessor within top: the last node of the previous peer's
// sub-tree, else the parent. kWalkEnd for top itself; pin and lookup
// failures.
int32_t prev_step(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);

#endif
