// Taking nodes out of the tree (edit/remove.h) and its exports.
#include "edit/remove.h"

#include "edit/children.h"
#include "edit/move.h"
#include "navigate/steps.h"
#include "platform/alloc.h"
#include "position/find_count.h"
#include "store/counts.h"
#include "store/damage.h"
#include "store/node_access.h"
#include "store/record.h"

namespace {

// ---- Private helpers ----

// Slot of node in its parent and the parent itself. ZOTREE_E_PATH for the
// root; slot lookup and node access failures.
int32_t slot_and_parent(ZoTree *tree, uint32_t node, uint32_t *slot, uint32_t *parent) {
  int32_t status = node_slot(tree, node, slot);
  if (status != 0) return status;
  return parent_step(tree, 1, node, parent);
}

// Takes node alone out of its parent's child list and frees it. Failures
// of the lookups and of the take, with nothing changed.
int32_t take_and_free(ZoTree *tree, uint32_t node) {
  uint32_t slot = 0, parent = 0, taken = 0;
  int32_t status = slot_and_parent(tree, node, &slot, &parent);
  if (status != 0) return status;
  status = children_take(tree, parent, slot, 1, &taken);
  if (status != 0) return status;
  node_free(tree, taken);
  return 0;
}

// Appends all n children of node (of level childLevel) to the children of
// prev, its previous peer, keeping their order. ZOTREE_E_PATH when prev has
// no children to append after; the move's failures, with nothing changed.
int32_t hand_children_to(ZoTree *tree, uint32_t node, uint32_t prev, uint32_t childLevel, uint32_t n) {
  uint32_t parent = 0, first = 0, prevCount = 0, last = 0;
  int32_t status = parent_step(tree, 1, node, &parent);
  if (status != 0) return status;
  status = find_node(tree, node, 0, childLevel, &first);
  if (status != 0) return status;
  status = level_total(tree, prev, int32_t(childLevel), &prevCount);
  if (status != 0) return status;
  // With prevCount 0 the position wraps and the lookup gives ZOTREE_E_PATH.
  status = find_node(tree, prev, prevCount - 1, childLevel, &last);
  if (status != 0) return status;
  status = node_move(tree, last, first, n);
  return status < 0 ? status : 0;
}

// Removes the empty branch node from its parent and frees it; *parent gets
// its parent index for the next step upward. ZOTREE_E_PATH for the root,
// ZOTREE_E_NODELETE for a page or a branch with children; lookup and take
// failures, with nothing changed.
int32_t remove_if_barren(ZoTree *tree, uint32_t node, uint32_t *parent) {
  if (node == 1) return kWalkEnd;
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  bool barren = rec_is_branch(record) && br_child_count(record) == 0;
  *parent = rec_parent(record);
  node_release(tree, node);
  if (!barren) return ZOTREE_E_NODELETE;
  return take_and_free(tree, node);
}

} // namespace

int32_t node_extract(ZoTree *tree, uint32_t node) {
  uint32_t prev = 0;
  int32_t status = peer_step(tree, 1, node, -1, &prev);
  if (status != 0) return status;
  NodeSummary self;
  status = node_read(tree, node, &self);
  if (status != 0) return status;
  uint32_t level = self.level;

  uint32_t children = 0;
  if (level > 0) level_total(tree, node, int32_t(level - 1), &children);
  if (children > 0) {
    status = hand_children_to(tree, node, prev, level - 1, children);
    if (status != 0) return status;
  }
  return take_and_free(tree, node);
}

int32_t node_delete(ZoTree *tree, uint32_t node, uint32_t count) {
  if (count == 0) return 0;
  if (count == 1) {
    int32_t status = take_and_free(tree, node);
    return status != 0 ? status : 1;
  }
  uint32_t slot = 0, parent = 0;
  int32_t status = slot_and_parent(tree, node, &slot, &parent);
  if (status != 0) return status;
  NodeSummary holder;
  status = node_read(tree, parent, &holder);
  if (status != 0) return status;
  // What the record really holds: a lying count must not size the scratch.
  uint32_t childCount = holder.childCount;
  if (slot >= childCount) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  uint32_t n = count < childCount - slot ? count : childCount - slot;

  auto *run = static_cast<uint32_t *>(local_alloc(size_t(n) * 4, false));
  if (!run) return ZOTREE_E_NOMEM;
  status = children_take(tree, parent, slot, n, run);
  if (status == 0) {
    for (uint32_t i = 0; i < n; ++i) node_free(tree, run[i]);
  }
  local_release(run);
  return status != 0 ? status : int32_t(n);
}

int32_t node_delete_if_barren(ZoTree *tree, uint32_t node) {
  uint32_t parent = 0;
  int32_t status = remove_if_barren(tree, node, &parent);
  if (status != 0) return status;
  // Iterative rather than recursive, so no chain can exhaust the stack.
  for (uint32_t next = parent; remove_if_barren(tree, next, &parent) == 0; next = parent) {
  }
  return 0;
}

// ---- Exports ----

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeExtract(ZoTree *tree, uint32_t node) {
  EXPORT_PIN_CHECK(tree);
  return node_extract(tree, node);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeDelete(ZoTree *tree, uint32_t node, uint32_t count) {
  EXPORT_PIN_CHECK(tree);
  return node_delete(tree, node, count);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeDelIfBarren(ZoTree *tree, uint32_t node) {
  EXPORT_PIN_CHECK(tree);
  return node_delete_if_barren(tree, node);
}
