// Page steps: the next or previous page (a node of level 0) in pre-order
// within a top node. They walk node by node through the pre-order steps, so
// branches, empty ones included, are simply passed over.
#include "wvtreen.h"

namespace {

using PreorderStep = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, uint32_t, uint32_t *);

// Takes step from node within top until it reaches a page, which goes to
// *result. node itself is never the answer. ZOTREE_E_PARAM for a null
// result; the step's failures (ZOTREE_E_PATH at the end of top's sub-tree)
// and node access failures, with *result 0.
int32_t step_to_page(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result, PreorderStep step) {
  if (!result) return ZOTREE_E_PARAM;
  *result = 0;
  uint32_t cur = node;
  for (;;) {
    int32_t status = step(tree, top, cur, &cur);
    if (status != 0) return status;
    uint8_t level = 0;
    status = ZoTreeGetLevel(tree, cur, &level);
    if (status != 0) return status;
    if (level == 0) {
      *result = cur;
      return 0;
    }
  }
}

} // namespace

// The first page after node in pre-order within top. ZOTREE_E_PATH past the
// last page; node access and slot failures. *result 0 on every failure.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPageEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                            uint32_t *result) {
  return step_to_page(tree, top, node, result, ZoTreeNextEx);
}

// The last page before node in pre-order within top. ZOTREE_E_PATH before
// the first page; node access and slot failures. *result 0 on every failure.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPageEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                            uint32_t *result) {
  return step_to_page(tree, top, node, result, ZoTreePrevEx);
}

// ZoTreeNextPageEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPage(ZoTree *tree, uint32_t node, uint32_t *result) {
  return ZoTreeNextPageEx(tree, 1, node, result);
}

// ZoTreePrevPageEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPage(ZoTree *tree, uint32_t node, uint32_t *result) {
  return ZoTreePrevPageEx(tree, 1, node, result);
}
