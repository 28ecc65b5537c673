// A node's count of descendants of one level, read from its own record:
// the level counts that put and take children keep exact.
#ifndef WVTREEN_STORE_COUNTS_H
#define WVTREEN_STORE_COUNTS_H

#include <cstdint>

#include "wvtreen.h"

// Writes to *count the node's number of descendants of level (1 for its own
// level). ZOTREE_E_PARAM with *count 0 for a level below 0 or above the
// node's; pin failures leave *count untouched.
int32_t level_total(ZoTree *tree, uint32_t node, int32_t level, uint32_t *count);

#endif
