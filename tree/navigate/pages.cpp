// Page steps: the next or previous page (a node of level 0) in pre-order
// within a top node. They walk node by node through the pre-order steps, so
// branches, empty ones included, are simply passed over.
#include "navigate/steps.h"
#include "navigate/walks.h"
#include "store/damage.h"
#include "store/node_access.h"
#include "wvtreen.h"

namespace {

// Takes pre-order steps, forward or back, from node within top until it
// reaches a page, which goes to *result (0 on every failure). node itself is
// never the answer. The step's failures (kWalkEnd at the end of top's
// sub-tree) and node access failures; ZOTREE_E_STALE for a walk longer than
// the tree.
int32_t step_to_page(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result, bool forward) {
  *result = 0;
  uint32_t cur = node;
  // A walk of a sound tree meets each node once, so one that meets more
  // nodes than the tree holds is going in circles through damaged records.
  for (uint32_t budget = node_walk_budget(tree); budget != 0; --budget) {
    // Forward, the fast step gives the level reached; when it declines, the
    // full step follows, not next_step, which would try it again.
    uint8_t level = 0;
    if (forward && next_step_fast(tree, top, cur, &cur, &level)) {
      if (level != 0) continue;
      *result = cur;
      return 0;
    }
    int32_t status = forward ? next_step_slow(tree, top, cur, &cur) : prev_step(tree, top, cur, &cur);
    if (status != 0) return status;
    NodeSummary reached;
    status = node_read(tree, cur, &reached);
    if (status != 0) return status;
    if (reached.level == 0) {
      *result = cur;
      return 0;
    }
  }
  return WVTREEN_DAMAGED(ZOTREE_E_STALE);
}

} // namespace

int32_t step_page(ZoTree *tree, uint32_t top, uint32_t node, bool forward, uint32_t *result) {
  return step_to_page(tree, top, node, result, forward);
}

// The first page after node in pre-order within top. ZOTREE_E_PATH past the
// last page; ZOTREE_E_PARAM for a null result; node access and slot
// failures. *result 0 on every failure.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPageEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                            uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return step_to_page(tree, top, node, result, true);
}

// The last page before node in pre-order within top. ZOTREE_E_PATH before
// the first page; otherwise as ZoTreeNextPageEx.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPageEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                            uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return step_to_page(tree, top, node, result, false);
}

// ZoTreeNextPageEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPage(ZoTree *tree, uint32_t node, uint32_t *result) {
  return ZoTreeNextPageEx(tree, 1, node, result);
}

// ZoTreePrevPageEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPage(ZoTree *tree, uint32_t node, uint32_t *result) {
  return ZoTreePrevPageEx(tree, 1, node, result);
}
