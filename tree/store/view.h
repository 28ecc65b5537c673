// Reading a client's view: which levels it shows and the per-node bytes it
// keeps outside the tree. Every step that follows a view reads it through
// these, so each rule is written once.
#ifndef WVTREEN_STORE_VIEW_H
#define WVTREEN_STORE_VIEW_H

#include <cstdint>

#include "wvtreen.h"

// levelShown covers levels 0 to 7; a deeper level is never shown.
constexpr uint32_t kShownLevels = sizeof(ZoTreeView::levelShown);

// True when view shows nodes of level.
inline bool level_shown(const ZoTreeView *view, uint32_t level) {
  return level < kShownLevels && view->levelShown[level] != 0;
}

// The view's byte for node, or null when there is no view, no array, or the
// index lies at or past nodeFlagCount.
inline uint8_t *view_byte(const ZoTreeView *view, uint32_t node) {
  if (!view || !view->nodeFlags || node >= view->nodeFlagCount) return nullptr;
  return &view->nodeFlags[node];
}

// True when node has a byte with the expanded bit set. Callers say what a
// node without a byte counts as: the two answers below differ only there.
inline bool view_expanded(const ZoTreeView *view, uint32_t node) {
  const uint8_t *byte = view_byte(view, node);
  return byte && (*byte & ZOTREE_VIEW_EXPANDED) != 0;
}

// True when node has a byte with the expanded bit clear.
inline bool view_collapsed(const ZoTreeView *view, uint32_t node) {
  const uint8_t *byte = view_byte(view, node);
  return byte && (*byte & ZOTREE_VIEW_EXPANDED) == 0;
}

#endif
