// ZoTreeTotalCounts: one level count of a node, for clients.
#include "store/node.h"
#include "store/record.h"

// Writes to *count the node's number of descendants of level (1 for its own
// level). ZOTREE_E_PARAM with *count 0 for a level below 0 or above the
// node's, and for a null count; pin failures leave *count untouched.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeTotalCounts(ZoTree *tree, uint32_t node, int32_t level,
                                                             uint32_t *count) {
  if (!count) return ZOTREE_E_PARAM;
  uint8_t *rec = nullptr;
  int32_t status = node_pin(tree, node, &rec);
  if (status != 0) return status;
  int32_t own = rec_level(rec);
  if (level == own) {
    *count = 1;
  } else if (level < 0 || level > own) {
    *count = 0;
    status = ZOTREE_E_PARAM;
  } else {
    *count = br_level_count(rec, uint32_t(level));
  }
  node_release(tree, node);
  return status;
}
