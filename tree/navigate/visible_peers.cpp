// Visible-peer steps: the next or previous peer of a node as a view shows
// the tree. The children of parents whose level the view hides run together
// as one list of peers, across as many hidden levels as there are; the list
// ends at the edge of a shown parent, at the top node, and at a hidden
// parent without children.
//
// Written as a loop: climb while the parent has no further child and its
// level is hidden, then come down as many levels again, each time to the
// first (or last) child. A failure above the starting parent ends the list
// (ZOTREE_E_PATH); only failures on the starting node's own parent and on
// the last descent pass through as they are.
#include "navigate/steps.h"
#include "navigate/walks.h"
#include "position/find_count.h"
#include "position/refresh.h"
#include "store/damage.h"
#include "store/node_access.h"
#include "store/record.h"
#include "store/view.h"

namespace {

enum class Direction { Next, Prev };

// A failure at climb depth 0 is the caller's own; deeper, it only ends the
// list of peers.
int32_t failure_at(uint32_t depth, int32_t status) { return depth == 0 ? status : kWalkEnd; }

// The peer of cur in its parent's list in direction, or 0 when cur is at
// that end; the parent and its level go to *parent and *parentLevel. Parent
// step, slot, node access and checked-step failures; ZOTREE_E_STALE for a
// slot past the list.
int32_t peer_in_parent(ZoTree *tree, uint32_t top, uint32_t cur, Direction dir, uint32_t *parent,
                       uint8_t *parentLevel, uint32_t *peer) {
  *peer = 0;
  int32_t status = parent_step(tree, top, cur, parent);
  if (status != 0) return status;
  uint32_t slot = 0;
  status = node_slot(tree, cur, &slot);
  if (status != 0) return status;
  uint8_t *record = nullptr;
  status = node_pin(tree, *parent, &record);
  if (status != 0) return status;
  uint32_t count = listed_children(record);
  *parentLevel = rec_level(record);
  if (slot >= count) {
    status = WVTREEN_DAMAGED(ZOTREE_E_STALE);
  } else if (dir == Direction::Next) {
    if (slot + 1 < count) status = child_at_slot_under(tree, record, slot + 1, peer);
  } else if (slot != 0) {
    status = child_at_slot_under(tree, record, slot - 1, peer);
  }
  node_release(tree, *parent);
  return status;
}

// The first (Next) or last (Prev) child of node, or ZOTREE_E_PATH when it
// has none. Node access and checked-step failures.
int32_t end_child(ZoTree *tree, uint32_t node, Direction dir, uint32_t *child) {
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  uint32_t count = listed_children(record);
  status = kWalkEnd;
  if (count != 0) status = child_at_slot_under(tree, record, dir == Direction::Next ? 0 : count - 1, child);
  node_release(tree, node);
  return status;
}

// The visible peer of node in direction. *result is 0 on entry and stays 0
// on failure.
int32_t visible_peer(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, Direction dir,
                     uint32_t *result) {
  uint32_t cur = node;
  uint32_t peer = 0;
  uint32_t depth = 0;
  for (;;) {
    uint32_t parent = 0;
    uint8_t parentLevel = 0;
    int32_t status = peer_in_parent(tree, top, cur, dir, &parent, &parentLevel, &peer);
    if (status != 0) return failure_at(depth, status);
    if (peer != 0) break;
    if (level_shown(view, parentLevel) || depth == kMaxLevel) return kWalkEnd;
    cur = parent;
    ++depth;
  }
  // peer stands depth levels above the answer; come down to it.
  while (depth > 0) {
    --depth;
    int32_t status = end_child(tree, peer, dir, &peer);
    if (status != 0) return failure_at(depth, status);
  }
  *result = peer;
  return 0;
}

// Shared entry of the exports: null result or view give ZOTREE_E_PARAM.
int32_t run_visible_peer(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, Direction dir,
                         uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  *result = 0;
  if (!view) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return visible_peer(tree, top, view, node, dir, result);
}

} // namespace

int32_t step_visible_peer(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, bool forward,
                          uint32_t *result) {
  *result = 0;
  return visible_peer(tree, top, view, node, forward ? Direction::Next : Direction::Prev, result);
}

// The next visible peer of node within top. ZOTREE_E_PATH at the end of the
// list; ZOTREE_E_PARAM for a null view or result; parent step, slot and node
// access failures on node's own parent. *result 0 on every failure.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextVisiblePeerEx(ZoTree *tree, uint32_t top,
                                                                   const ZoTreeView *view, uint32_t node,
                                                                   uint32_t *result) {
  return run_visible_peer(tree, top, view, node, Direction::Next, result);
}

// ZoTreeNextVisiblePeerEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextVisiblePeer(ZoTree *tree, const ZoTreeView *view,
                                                                 uint32_t node, uint32_t *result) {
  return ZoTreeNextVisiblePeerEx(tree, 1, view, node, result);
}

// The previous visible peer of node within top; statuses as the next one.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevVisiblePeerEx(ZoTree *tree, uint32_t top,
                                                                   const ZoTreeView *view, uint32_t node,
                                                                   uint32_t *result) {
  return run_visible_peer(tree, top, view, node, Direction::Prev, result);
}

// ZoTreePrevVisiblePeerEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevVisiblePeer(ZoTree *tree, const ZoTreeView *view,
                                                                 uint32_t node, uint32_t *result) {
  return ZoTreePrevVisiblePeerEx(tree, 1, view, node, result);
}
