// Parent, pre-order and peer steps (navigate/steps.h) and their exports;
// the plain exports are the Ex exports with the root as top. Slots come
// from the position refresh, as node_slot gives them, so no step ever
// searches a child list.
#include "navigate/steps.h"

#include "position/refresh.h"
#include "store/damage.h"
#include "store/node_access.h"
#include "store/record.h"

namespace {

// A sound tree has kLevelCount levels at most, so no climb or descent of a
// step takes more rounds than that. The checked steps already make every
// descent go down and every climb go up a level; this bound is the belt to
// those braces.
constexpr int kMaxRounds = int(kLevelCount);

// Parent of node, refusing to go above top. With checkLevel, the parent,
// when it has a record, must stand exactly one level above node: the
// export's step and every climb of a walk that has not just looked up
// node's slot (a slot lookup makes that check itself, so the climbs of the
// pre-order steps leave it out).
int32_t parent_within(ZoTree *tree, uint32_t top, uint32_t node, bool checkLevel, uint32_t *result) {
  *result = 0;
  if (node == top) return kWalkEnd;
  NodeSummary self;
  int32_t status = node_read(tree, node, &self);
  if (status != 0) return status;
  if (self.parent == 0) return kWalkEnd;
  uint8_t *record = nullptr;
  if (checkLevel && node_pin_quiet(tree, self.parent, &record) == 0) {
    bool oneUp = rec_level(record) == self.level + 1u;
    node_release(tree, self.parent);
    if (!oneUp) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  }
  *result = self.parent;
  return 0;
}

} // namespace

int32_t parent_step(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result) {
  return parent_within(tree, top, node, true, result);
}

// The slot is the one node_slot gives: node's own-slot refresh under its
// parent, done here with node and parent pinned once each, so the peer's
// checked pin costs no more pins than the lookup did.
int32_t peer_step(ZoTree *tree, uint32_t top, uint32_t node, int offset, uint32_t *result) {
  *result = 0;
  if (node == top) return kWalkEnd;
  uint32_t parent = 0, level = 0, slot = 0;
  uint8_t *parentRecord = nullptr;
  int32_t status = refresh_own_slot(tree, node, &parent, &parentRecord, &level, &slot);
  if (status != 0) return status;
  if (parent == 0) return kWalkEnd;
  if (offset < 0 && slot == 0) {
    status = kWalkEnd;
  } else {
    status = child_at_slot_under(tree, parentRecord, offset < 0 ? slot - 1 : slot + 1, result);
  }
  node_release(tree, parent);
  return status;
}

namespace {

// The last node in pre-order of node's sub-tree: down through last children
// until a page or a branch without children. Each step is a checked step
// down, so the descent ends within 256 rounds. Pin and checked-step failures.
int32_t last_descendant(ZoTree *tree, uint32_t node, uint32_t *result) {
  for (int round = 0; round <= kMaxRounds; ++round) {
    uint8_t *record = nullptr;
    int32_t status = node_pin(tree, node, &record);
    if (status != 0) return status;
    uint32_t n = listed_children(record);
    uint32_t last = 0;
    if (n != 0) status = child_at_slot_under(tree, record, n - 1, &last);
    node_release(tree, node);
    if (status != 0) return status;
    if (n == 0) {
      *result = node;
      return 0;
    }
    node = last;
  }
  return WVTREEN_DAMAGED(ZOTREE_E_STALE);
}

} // namespace

int32_t next_step_slow(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result) {
  *result = 0;
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  uint32_t first = 0;
  status = child_at_slot_under(tree, record, 0, &first);
  node_release(tree, node);
  if (status == 0) {
    *result = first;
    return 0;
  }
  if (status != kWalkEnd) return status;
  uint32_t cur = node;
  for (int round = 0; round <= kMaxRounds; ++round) {
    status = peer_step(tree, top, cur, +1, result);
    if (status != kWalkEnd) return status;
    status = parent_within(tree, top, cur, false, &cur);
    if (status != 0) return status;
  }
  *result = 0;
  return WVTREEN_DAMAGED(ZOTREE_E_STALE);
}

int32_t prev_step(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result) {
  uint32_t peer = 0;
  int32_t status = peer_step(tree, top, node, -1, &peer);
  if (status == kWalkEnd) return parent_within(tree, top, node, false, result);
  if (status == 0) status = last_descendant(tree, peer, result);
  if (status != 0) *result = 0;
  return status;
}

// ---- Exports: each checks its result pointer and takes its step ----

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeParentEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                          uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return parent_step(tree, top, node, result);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPeerEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                            uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return peer_step(tree, top, node, +1, result);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPeerEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                            uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return peer_step(tree, top, node, -1, result);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                        uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return next_step(tree, top, node, result);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                        uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return prev_step(tree, top, node, result);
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
