// Range positions: the tree as the view shows it, mapped onto a caller's
// numeric range (a scroll range) by equal division, without counting rows.
//
// The top node owns [low, high]. A node of a shown level takes the first
// value of its range for its own row; the rest is cut into equal steps, one
// per child, the last child taking what the division leaves over. Pages
// stand pagesPerRow to a row and share the value of the row's first page.
// All arithmetic is unsigned 32-bit and wraps; only child counts and slots
// are read, so both directions cost one step per level.
//
// Both directions are loops, not recursion: a node's range is found by
// climbing to the top node while collecting the path, then dividing down it;
// a position is resolved by descending from the top node. Every parent must
// stand exactly one level above its child (the climb checks it, the descent
// takes checked steps), which bounds both loops by the 256 levels whatever
// the records hold. Every status but 0 is a failure: a pin whose root
// creation a client refused may give a positive one, with no record behind
// it.
#include <cstdint>

#include "position/find_count.h"
#include "position/refresh.h"
#include "store/damage.h"
#include "store/node_access.h"
#include "store/record.h"
#include "store/view.h"
#include "wvtreen.h"

namespace {

// A branch the descent stops at: shown, and collapsed, childless or without
// a byte in nodeFlags.
bool stops_descent(const ZoTreeView *view, uint32_t index, uint32_t childCount) {
  return childCount == 0 || !view_expanded(view, index);
}

// One node on the way from a node up to the top node.
struct PathStep {
  uint32_t node;             // the node
  uint32_t parentChildCount; // children of its parent
  uint8_t level;             // its level
};

// Climbs from node to top, recording each node below top with its parent's
// child count, deepest first. *topLevel gets top's level. ZOTREE_E_PARAM
// when the climb passes the root (node lies outside top's sub-tree),
// ZOTREE_E_STALE when a parent is not exactly one level above its child,
// node access failures.
int32_t collect_path(ZoTree *tree, uint32_t top, uint32_t node, PathStep *path, uint32_t *depth,
                     uint8_t *topLevel) {
  NodeSummary cur;
  int32_t status = node_read(tree, node, &cur);
  if (status != 0) return status;
  uint32_t parent = cur.parent;
  uint8_t level = cur.level;
  *depth = 0;
  while (node != top) {
    NodeSummary above;
    status = node_read(tree, parent, &above);
    if (status != 0) return status;
    if (above.level != level + 1u || *depth == kLevelCount) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    path[(*depth)++] = PathStep{node, above.childCount, level};
    node = parent;
    level = above.level;
    parent = above.parent;
  }
  *topLevel = level;
  return 0;
}

// Computes the child range base of node: the first value below its own row
// (its lo, plus 1 when its level is shown). Top's range is [low, high].
// Failures of the climb and of the slot lookup; ZOTREE_E_STALE when a slot
// is not below its parent's child count.
int32_t node_range_base(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, uint32_t low,
                        uint32_t high, uint32_t *base) {
  PathStep path[kLevelCount]; // the longest path from a node up to its top node
  uint32_t depth = 0;
  uint8_t topLevel = 0;
  int32_t status = collect_path(tree, top, node, path, &depth, &topLevel);
  if (status != 0) return status;
  uint32_t width = view->pagesPerRow;
  uint32_t b = low + (level_shown(view, topLevel) ? 1u : 0u);
  uint32_t hi = high;
  while (depth != 0) {
    const PathStep &step = path[--depth];
    uint32_t slot = 0;
    status = node_slot(tree, step.node, &slot);
    if (status != 0) return status;
    uint32_t count = step.parentChildCount;
    if (slot >= count) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    uint32_t q = (hi - b) / count;
    uint32_t lo;
    if (step.level == 0) {
      lo = b + (slot / width * width) * q; // a page's hi is never used
    } else {
      lo = b + slot * q;
      if (slot + 1 < count) hi = lo + q - 1;
    }
    b = lo + (level_shown(view, step.level) ? 1u : 0u);
  }
  *base = b;
  return 0;
}

// The first page of the row of page: its parent's child at the row's first
// slot. Slot lookup, access and checked-step failures; ZOTREE_E_STALE for a
// slot past the parent's children.
int32_t first_page_of_row(ZoTree *tree, const ZoTreeView *view, uint32_t page, uint32_t parent,
                          uint32_t *first) {
  uint32_t slot = 0;
  int32_t status = node_slot(tree, page, &slot);
  if (status != 0) return status;
  uint32_t width = view->pagesPerRow;
  *first = 0;
  status = child_at_slot(tree, parent, slot / width * width, first);
  return status == ZOTREE_E_PATH ? WVTREEN_DAMAGED(ZOTREE_E_STALE) : status;
}

// Resolves position within [low, high] given to top, following expanded
// shown branches. A failure below the top node ends the descent with the
// node above as the answer; only the top node's own failures are returned
// (ZOTREE_E_PATH for a hidden page or a hidden empty branch, slot lookup and
// access failures).
int32_t node_at_position(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t low, uint32_t high,
                         uint32_t position, uint32_t *found) {
  uint32_t node = top;
  uint32_t above = 0; // the node the descent came from; 0 at top
  uint32_t lo = low;
  uint32_t hi = high;
  int32_t status = 0;
  for (;;) {
    NodeSummary info;
    status = node_read(tree, node, &info);
    if (status != 0) break;
    if (level_shown(view, info.level)) {
      if (position == lo || info.level == 0 || stops_descent(view, node, info.childCount)) {
        if (info.level != 0) {
          *found = node;
          return 0;
        }
        status = first_page_of_row(tree, view, node, info.parent, found);
        if (status != 0) break;
        return 0;
      }
      ++lo; // the branch's own row
    } else if (info.childCount == 0) {
      status = ZOTREE_E_PATH; // a hidden page or empty branch covers nothing
      break;
    }
    uint32_t count = info.childCount;
    uint32_t q = (hi - lo) / count;
    if (q == 0) q = 1;
    uint32_t slot = (position - lo) / q; // below lo wraps, landing on the last child
    if (slot >= count) slot = count - 1;
    // A checked step: the child stands one level below, so the descent
    // ends within 256 rounds. A child that fails it leaves node as the
    // nearest node that covers the position.
    uint32_t child = 0;
    status = child_at_slot(tree, node, slot, &child);
    if (status != 0) {
      above = node;
      break;
    }
    lo += slot * q;
    if (slot + 1 < count) hi = lo + q - 1;
    above = node;
    node = child;
  }
  if (above == 0) return status;
  *found = above; // the nearest node above that covers the position
  return 0;
}

// A view the range exports can divide by.
bool view_usable(const ZoTreeView *view) { return view != nullptr && view->pagesPerRow != 0; }

} // namespace

// ---- Exports ----

// Node to value: one below node's child range base in top's [low, high].
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePosFromNodeEx(ZoTree *tree, uint32_t top,
                                                               const ZoTreeView *view, uint32_t node,
                                                               uint32_t low, uint32_t high,
                                                               uint32_t *result) {
  if (!view_usable(view)) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  uint32_t base = 0;
  int32_t status = node_range_base(tree, top, view, node, low, high, &base);
  if (status != 0) return status;
  if (result != nullptr) *result = base - 1;
  return 0;
}

// ZoTreePosFromNodeEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePosFromNode(ZoTree *tree, const ZoTreeView *view,
                                                             uint32_t node, uint32_t low, uint32_t high,
                                                             uint32_t *result) {
  return ZoTreePosFromNodeEx(tree, 1, view, node, low, high, result);
}

// Value to node: the shown node at position in top's [low, high], 0 on failure.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeFromPosEx(ZoTree *tree, uint32_t top,
                                                               const ZoTreeView *view, uint32_t low,
                                                               uint32_t high, uint32_t position,
                                                               uint32_t *result) {
  if (result == nullptr) return ZOTREE_E_PARAM;
  *result = 0;
  if (!view_usable(view)) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  uint32_t found = 0;
  int32_t status = node_at_position(tree, top, view, low, high, position, &found);
  if (status == 0) *result = found;
  return status;
}

// ZoTreeNodeFromPosEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeFromPos(ZoTree *tree, const ZoTreeView *view,
                                                             uint32_t low, uint32_t high, uint32_t position,
                                                             uint32_t *result) {
  return ZoTreeNodeFromPosEx(tree, 1, view, low, high, position, result);
}
