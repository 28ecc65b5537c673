// A node's level counts (store/counts.h), and ZoTreeTotalCounts.
#include "store/counts.h"

#include "store/node_access.h"
#include "store/record.h"

int32_t level_total(ZoTree *tree, uint32_t node, int32_t level, uint32_t *count) {
  ScopedPin pin(tree, node);
  if (!pin.record) return pin.status;
  int32_t own = rec_level(pin.record);
  // A page has level 0, so it is answered here or rejected below and never reaches br_level_count.
  if (level == own) {
    *count = 1;
    return 0;
  }
  // Rejecting negatives keeps the cast below from wrapping; for a node of level 2, only 0 and 1
  // get past.
  if (level < 0 || level > own) {
    *count = 0;
    return ZOTREE_E_PARAM;
  }
  *count = br_level_count(pin.record, uint32_t(level));
  return 0;
}

// ---- Export ----

// level_total. ZOTREE_E_PARAM for a null count.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeTotalCounts(ZoTree *tree, uint32_t node, int32_t level,
                                                             uint32_t *count) {
  // level_total writes through count unchecked, so null has to stop here.
  if (!count) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return level_total(tree, node, level, count);
}
