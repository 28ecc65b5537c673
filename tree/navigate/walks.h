// The page, in-level, visible-peer, row and column steps for callers inside
// the library (batch walks): the same steps the exports take, without their
// argument checks. forward picks the next node, else the previous one.
//
// Each writes 0 to *result first and leaves it 0 on failure; the statuses
// are the exports' (kWalkEnd at the end of a walk). The row step may also
// succeed with *result 0: from a page that is itself top there is no other
// row. The view steps need a view (and the row and column steps one with
// pagesPerRow of at least 1); their exports check that.
#ifndef WVTREEN_NAVIGATE_WALKS_H
#define WVTREEN_NAVIGATE_WALKS_H

#include <cstdint>

#include "wvtreen.h"

int32_t step_page(ZoTree *tree, uint32_t top, uint32_t node, bool forward, uint32_t *result);
// level: only its low 8 bits count.
int32_t step_in_level(ZoTree *tree, uint32_t top, uint32_t node, uint32_t level, bool forward,
                      uint32_t *result);
int32_t step_visible_peer(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, bool forward,
                          uint32_t *result);
int32_t step_row(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, bool forward,
                 uint32_t *result);
int32_t step_column(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, bool forward,
                    uint32_t *result);

#endif
