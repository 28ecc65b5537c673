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

#include "platform/inline.h"
#include "store/child_list.h"
#include "store/node_access.h"
#include "store/page_blocks.h"
#include "store/record.h"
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
// the last node of top's sub-tree; pin and lookup failures. Inline below:
// next_step_fast, then next_step_slow.
inline int32_t next_step(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
// next_step's full path, for callers whose fast step has just declined.
int32_t next_step_slow(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
// Pre-order predecessor within top: the last node of the previous peer's
// sub-tree, else the parent. kWalkEnd for top itself; pin and lookup
// failures.
int32_t prev_step(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);

// ---- Fast forms ----
// The common case of a step on a sound tree whose slot hints are current,
// inline for the walks: a cheap test that either answers, having pinned
// every record it reads once, or declines (false) having changed nothing
// a caller can see: no record, a stale hint, the end of a list, top, a
// damaged record, or the tree's fast forms turned off. The caller then
// takes the full step, which decides alone, with the same result, messages
// and damage reports as ever. Their only writes are a list in blocks'
// cursor and memo (store/page_blocks.h), which no answer depends on.

// The child at slot of the branch parentIndex of level parentLevel, when its
// record says so (it names the parent, stands a level below and hints slot):
// the checked step down of position/refresh.h, when it needs no refresh.
// child_pin_fast gives the child's record, pinned, or null with nothing
// pinned; child_step_fast its index and level.
WVTREEN_ALWAYS_INLINE uint8_t *child_pin_fast(ZoTree *tree, uint32_t parentIndex, uint32_t parentLevel,
                                              uint32_t child, uint32_t slot) {
  if (child == 0) return nullptr;
  uint8_t *record = node_pin_in_table(tree, child);
  if (!record) return nullptr;
  if (rec_parent(record) == parentIndex && rec_level(record) + 1u == parentLevel &&
      rec_slot_hint(record) == slot)
    return record;
  node_release(tree, child);
  return nullptr;
}
WVTREEN_ALWAYS_INLINE bool child_step_fast(ZoTree *tree, uint32_t parentIndex, uint32_t parentLevel,
                                           uint32_t child, uint32_t slot, uint32_t *result,
                                           uint8_t *resultLevel) {
  const uint8_t *record = child_pin_fast(tree, parentIndex, parentLevel, child, slot);
  if (!record) return false;
  *result = child;
  *resultLevel = rec_level(record);
  node_release(tree, child);
  return true;
}

// The next page after page (which keeps locator where its slot hint would
// be) under a parent whose pages are held in blocks, when it names that
// parent.
WVTREEN_ALWAYS_INLINE bool page_step_fast(ZoTree *tree, uint32_t parentIndex, uint8_t *parentRecord,
                                          uint32_t page, uint32_t locator, uint32_t *result,
                                          uint8_t *resultLevel) {
  uint32_t slot = 0;
  PageBlocks *list = br_page_blocks(parentRecord);
  if (!page_blocks_slot(list, page, locator, &slot) || slot + 1 >= list->count) return false;
  uint32_t next = page_blocks_child(list, slot + 1);
  uint8_t *record = next != 0 ? node_pin_in_table(tree, next) : nullptr;
  if (!record) return false;
  bool fits = rec_parent(record) == parentIndex && rec_level(record) == 0;
  node_release(tree, next);
  if (!fits) return false;
  *result = next;
  *resultLevel = 0;
  return true;
}

// next_step's fast form: the first child, or the next peer under the same
// parent. *resultLevel receives the level of the node reached.
WVTREEN_ALWAYS_INLINE bool next_step_fast(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result,
                                          uint8_t *resultLevel) {
  if (!tree || !tree->nodeTable || !fast_forms_on(tree)) return false;
  uint8_t *record = node_pin_in_table(tree, node);
  if (!record) return false;
  uint32_t level = rec_level(record);
  uint32_t self = rec_index(record);
  uint32_t listed = listed_children(record);
  uint32_t first = listed != 0 ? list_child(record, 0) : 0;
  uint32_t parent = rec_parent(record);
  // Its slot hint; under a list in page blocks the same field is its locator.
  uint32_t hint = listed != 0 ? 0 : rec_slot_hint(record);
  node_release(tree, node);
  if (listed != 0) return child_step_fast(tree, self, level, first, 0, result, resultLevel);
  if (node == top || parent == 0) return false;
  uint8_t *parentRecord = node_pin_in_table(tree, parent);
  if (!parentRecord) return false;
  if (br_in_blocks(parentRecord)) {
    bool stepped = level == 0 && page_step_fast(tree, parent, parentRecord, node, hint, result, resultLevel);
    node_release(tree, parent);
    return stepped;
  }
  // The hint names node first: a damaged hint of 2^32 - 1 must not wrap to 0.
  bool placed = rec_level(parentRecord) == level + 1 && slot_hint_names(parentRecord, hint, node) &&
                hint + 1 < listed_children(parentRecord);
  uint32_t next = placed ? br_child(parentRecord, hint + 1) : 0;
  uint32_t parentIndex = rec_index(parentRecord);
  node_release(tree, parent);
  return child_step_fast(tree, parentIndex, level + 1, next, hint + 1, result, resultLevel);
}

inline int32_t next_step(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result) {
  uint8_t reachedLevel = 0;
  return next_step_fast(tree, top, node, result, &reachedLevel) ? 0 : next_step_slow(tree, top, node, result);
}

#endif
