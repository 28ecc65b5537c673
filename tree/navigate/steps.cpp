// Parent, pre-order and peer steps. Each gives one neighbour of a node and
// never climbs above the top node; the plain exports are the Ex exports with
// the root as top. Slots come from the position refresh (as ZoTreeNodeCount
// with level -1 gives them), so no step ever searches a child list.
#include "position/refresh.h"
#include "store/node.h"
#include "store/record.h"

namespace {

// A sound tree has at most 256 levels, so no climb or descent of a step
// takes more rounds than this; a damaged tree whose links run in circles
// ends there with ZOTREE_E_STALE instead of looping.
constexpr int kMaxRounds = 256;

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

// The child of node's parent at node's slot + offset (+1 or -1). ZOTREE_E_PATH
// at either end of the list, for top and for the root; pin failures and
// ZOTREE_E_STALE when the parent does not list node. *result is 0 on failure.
// The slot is the one ZoTreeNodeCount (node, -1) gives, checked through the
// same position refresh, with node and parent each pinned once.
int32_t peer_step(ZoTree *tree, uint32_t top, uint32_t node, int offset, uint32_t *result) {
  *result = 0;
  if (node == top) return ZOTREE_E_PATH;
  uint8_t *rec = nullptr;
  int32_t status = node_pin(tree, node, &rec);
  if (status != 0) return status;
  uint32_t parent = rec_parent(rec);
  uint32_t level = rec_level(rec);
  uint32_t hint = rec_slot_hint(rec);
  if (parent == 0) {
    node_release(tree, node);
    return ZOTREE_E_PATH;
  }
  uint8_t *parentRec = nullptr;
  status = node_pin(tree, parent, &parentRec);
  if (status != 0) {
    node_release(tree, node);
    return status;
  }
  uint32_t slot = 0;
  status = refresh_slot_under(tree, parentRec, node, level, hint, &slot);
  node_release(tree, node);
  // A parent not above the node breaks strict levels; the slot lookup
  // refuses it the same way.
  if (status == 0 && rec_level(parentRec) <= level) status = ZOTREE_E_STALE;
  if (status == 0) {
    uint64_t want = offset < 0 ? uint64_t(slot) - 1 : uint64_t(slot) + 1;
    if (offset < 0 && slot == 0) {
      status = ZOTREE_E_PATH;
    } else if (want < listed_children(parentRec)) {
      *result = br_child(parentRec, uint32_t(want));
    } else {
      status = ZOTREE_E_PATH;
    }
  }
  node_release(tree, parent);
  return status;
}

// The last node in pre-order of node's sub-tree: down through last children
// until a page or a branch without children. Pin failures; ZOTREE_E_STALE
// for a descent that does not end.
int32_t last_descendant(ZoTree *tree, uint32_t node, uint32_t *result) {
  for (int round = 0; round <= kMaxRounds; ++round) {
    uint8_t *rec = nullptr;
    int32_t status = node_pin(tree, node, &rec);
    if (status != 0) return status;
    uint32_t n = listed_children(rec);
    uint32_t last = n ? br_child(rec, n - 1) : 0;
    node_release(tree, node);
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
  return parent_step(tree, top, node, result);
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
  uint32_t first = listed_children(rec) ? br_child(rec, 0) : 0;
  node_release(tree, node);
  if (first != 0) {
    *result = first;
    return 0;
  }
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
