// Parent, pre-order and peer steps. Each gives one neighbour of a node and
// never climbs above the top node; the plain exports are the Ex exports with
// the root as top. Slots come from the position refresh (as ZoTreeNodeCount
// with level -1 gives them), so no step ever searches a child list.
#include "position/refresh.h"
#include "store/node.h"
#include "store/record.h"

namespace {

// A sound tree has kLevelCount levels at most, so no climb or descent of a
// step takes more rounds than that. The checked steps already make every
// descent go down and every climb go up a level; this bound is the belt to
// those braces.
constexpr int kMaxRounds = int(kLevelCount);

// Parent of node, refusing to go above top. ZOTREE_E_PATH for top itself or
// the root; pin failures. *result is 0 on failure.
int32_t parent_step(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result) {
  *result = 0;
  if (node == top) return ZOTREE_E_PATH;
  uint8_t *rec = nullptr;
  int32_t status = node_pin(tree, node, &rec);
  if (status != 0) return status;
  uint32_t parent = rec_parent(rec);
  node_release(tree, node);
  if (parent == 0) return ZOTREE_E_PATH;
  *result = parent;
  return 0;
}

// The parent step of the ParentEx export: as parent_step, and the parent,
// when it has a record, must stand exactly one level above node (internal
// climbs get that check from the slot lookup before them). ZOTREE_E_STALE
// when it does not. A parent without a record (the top node of a restored
// branch names one) is given as it stands.
int32_t checked_parent_step(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result) {
  *result = 0;
  if (node == top) return ZOTREE_E_PATH;
  uint8_t *rec = nullptr;
  int32_t status = node_pin(tree, node, &rec);
  if (status != 0) return status;
  uint32_t parent = rec_parent(rec);
  uint32_t level = rec_level(rec);
  node_release(tree, node);
  if (parent == 0) return ZOTREE_E_PATH;
  if (node_pin_quiet(tree, parent, &rec) == 0) {
    bool oneUp = rec_level(rec) == level + 1;
    node_release(tree, parent);
    if (!oneUp) return ZOTREE_E_STALE;
  }
  *result = parent;
  return 0;
}

// The child of node's parent at node's slot + offset (+1 or -1). ZOTREE_E_PATH
// at either end of the list, for top and for the root; pin, slot lookup and
// checked-step failures. *result is 0 on failure.
//
// The slot is the one ZoTreeNodeCount with level -1 gives: node's own-slot
// refresh under its parent, done here with node and parent pinned once
// each, so the peer's checked pin costs no more pins than the lookup did.
int32_t peer_step(ZoTree *tree, uint32_t top, uint32_t node, int offset, uint32_t *result) {
  *result = 0;
  if (node == top) return ZOTREE_E_PATH;
  uint32_t parent = 0, level = 0, slot = 0;
  uint8_t *parentRec = nullptr;
  int32_t status = refresh_own_slot(tree, node, &parent, &parentRec, &level, &slot);
  if (status != 0) return status;
  if (parent == 0) return ZOTREE_E_PATH;
  if (offset < 0 && slot == 0) {
    status = ZOTREE_E_PATH;
  } else {
    status = child_at_slot_under(tree, parentRec, offset < 0 ? slot - 1 : slot + 1, result);
  }
  node_release(tree, parent);
  return status;
}

// The last node in pre-order of node's sub-tree: down through last children
// until a page or a branch without children. Each step is a checked step
// down, so the descent ends within 256 rounds. Pin and checked-step failures.
int32_t last_descendant(ZoTree *tree, uint32_t node, uint32_t *result) {
  for (int round = 0; round <= kMaxRounds; ++round) {
    uint8_t *rec = nullptr;
    int32_t status = node_pin(tree, node, &rec);
    if (status != 0) return status;
    uint32_t n = listed_children(rec);
    uint32_t last = 0;
    if (n != 0) status = child_at_slot_under(tree, rec, n - 1, &last);
    node_release(tree, node);
    if (status != 0) return status;
    if (n == 0) {
      *result = node;
      return 0;
    }
    node = last;
  }
  return ZOTREE_E_STALE;
}

} // namespace

// ---- Ex forms ----

// Parent of node within top. ZOTREE_E_PATH for top or the root (node is not
// read when it is top), ZOTREE_E_PARAM for a null result, pin failures.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeParentEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                          uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  return checked_parent_step(tree, top, node, result);
}

// Child after node in its parent's list. ZOTREE_E_PATH at the end, for top
// and for the root; ZOTREE_E_PARAM for a null result; lookup failures.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPeerEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                            uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  return peer_step(tree, top, node, +1, result);
}

// Child before node in its parent's list. As ZoTreeNextPeerEx.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPeerEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                            uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  return peer_step(tree, top, node, -1, result);
}

// Pre-order successor within top: the first child, else the next peer of
// node or of its nearest ancestor below top that has one. ZOTREE_E_PATH
// after the last node of top's sub-tree; ZOTREE_E_PARAM for a null result;
// pin and lookup failures.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                        uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  *result = 0;
  uint8_t *rec = nullptr;
  int32_t status = node_pin(tree, node, &rec);
  if (status != 0) return status;
  uint32_t first = 0;
  status = child_at_slot_under(tree, rec, 0, &first);
  node_release(tree, node);
  if (status == 0) {
    *result = first;
    return 0;
  }
  if (status != ZOTREE_E_PATH) return status;
  uint32_t cur = node;
  for (int round = 0; round <= kMaxRounds; ++round) {
    status = peer_step(tree, top, cur, +1, result);
    if (status != ZOTREE_E_PATH) return status;
    status = parent_step(tree, top, cur, &cur);
    if (status != 0) return status;
  }
  *result = 0;
  return ZOTREE_E_STALE;
}

// Pre-order predecessor within top: the last node of the previous peer's
// sub-tree, else the parent. ZOTREE_E_PATH for top itself; ZOTREE_E_PARAM
// for a null result; pin and lookup failures.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                        uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  uint32_t peer = 0;
  int32_t status = peer_step(tree, top, node, -1, &peer);
  if (status == ZOTREE_E_PATH) return parent_step(tree, top, node, result);
  if (status == 0) status = last_descendant(tree, peer, result);
  if (status != 0) *result = 0;
  return status;
}

// ---- Plain forms: the Ex forms with the root as top ----

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeParent(ZoTree *tree, uint32_t node, uint32_t *result) {
  return ZoTreeParentEx(tree, 1, node, result);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNext(ZoTree *tree, uint32_t node, uint32_t *result) {
  return ZoTreeNextEx(tree, 1, node, result);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrev(ZoTree *tree, uint32_t node, uint32_t *result) {
  return ZoTreePrevEx(tree, 1, node, result);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPeer(ZoTree *tree, uint32_t node, uint32_t *result) {
  return ZoTreeNextPeerEx(tree, 1, node, result);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPeer(ZoTree *tree, uint32_t node, uint32_t *result) {
  return ZoTreePrevPeerEx(tree, 1, node, result);
}
