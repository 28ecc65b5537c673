// Freeing a node with its sub-tree (store/node_free.h), and its export.
#include "store/node_free.h"

#include "store/handle.h"
#include "store/node_access.h"
#include "store/notify.h"
#include "store/record.h"

namespace {

// The child at slot of index and whether the walk should free it: false
// past the last child, for a child already detached (freed before, or an
// ancestor met again in a damaged tree), so no node is visited twice, and
// for a child not exactly one level below, so the recursion goes down a
// level per call and never deeper than 256 calls. A child without a record
// is still handed on, so its failure is reported.
bool next_child_to_free(ZoTree *tree, uint32_t index, uint32_t slot, bool *past_end, uint32_t *child) {
  uint8_t *record = nullptr;
  *past_end = true;
  if (node_pin_quiet(tree, index, &record) != 0) return false;
  uint32_t level = rec_level(record);
  if (slot < listed_children(record)) {
    *past_end = false;
    *child = br_child(record, slot);
  }
  node_release(tree, index);
  if (*past_end) return false;
  uint8_t *childRecord = nullptr;
  if (node_pin_quiet(tree, *child, &childRecord) != 0) return true;
  bool descend = !rec_is_detached(childRecord) && rec_level(childRecord) + 1u == level;
  node_release(tree, *child);
  return descend;
}

} // namespace

int32_t node_free(ZoTree *tree, uint32_t node) {
  if (tree) ++tree->changes;
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  rec_set_detached(record, true);
  node_release(tree, node);

  // The child count is read afresh before each step: a notification may
  // change the list. Nothing stays pinned across the recursion.
  int32_t childStatus = 0;
  bool pastEnd = false;
  for (uint32_t slot = 0; !pastEnd; ++slot) {
    uint32_t child = 0;
    if (!next_child_to_free(tree, node, slot, &pastEnd, &child)) continue;
    int32_t s = node_free(tree, child);
    if (s != 0) childStatus = s;
  }

  bool sent = false;
  int32_t freed = notify_node_freed(tree, node, &sent);
  return sent ? freed : childStatus;
}

// ---- Export ----

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeFree(ZoTree *tree, uint32_t node) {
  EXPORT_PIN_CHECK(tree);
  return node_free(tree, node);
}
