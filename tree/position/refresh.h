// The position refresh: brings one cached value of a node up to date on
// demand (its slotHint, or its leadIn of a lower level), renumbering only the
// stale stretch of its parent's children between the parent's mark and the
// node.
#ifndef WVTREEN_POSITION_REFRESH_H
#define WVTREEN_POSITION_REFRESH_H

#include <cstdint>

#include "wvtreen.h"

// level is at most the node's own level; a page treats every level as 0.
// 0 for the root; ZOTREE_E_STALE when the parent does not list the node at
// or after the mark; node access failures.
int32_t position_refresh(ZoTree *tree, uint32_t node, uint32_t level);

#endif
