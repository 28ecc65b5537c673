// In-level steps: the next or previous node of one level in pre-order
// within a top node. Levels are strict, so the walk counts levels as it
// climbs (one per parent step) instead of reading every ancestor, and it
// descends through finds (checked ones) and ZoTreeTotalCounts, whose per-level
// counts skip whole sub-trees instead of walking the nodes in between.
// Each walk over peers and ancestors meets a node at most once in a sound
// tree, so it stops with ZOTREE_E_STALE after as many rounds as the tree
// has nodes.
#include "position/refresh.h"
#include "store/node.h"
#include "store/record.h"
#include "wvtreen.h"

namespace {

// Moves *cur to its parent within top and counts one level up in *level.
// The parent step's failures (ZOTREE_E_PATH at top or the root);
// ZOTREE_E_STALE when the count passes kMaxLevel: no ancestor of a real node
// lies above it, so the parent chain does not end.
int32_t climb(ZoTree *tree, uint32_t top, uint32_t *cur, uint32_t *level) {
  int32_t status = ZoTreeParentEx(tree, top, *cur, cur);
  if (status != 0) return status;
  if (++*level > kMaxLevel) return ZOTREE_E_STALE;
  return 0;
}

// Climbs from *cur until the counted level reaches target. Failures as
// climb.
int32_t climb_to(ZoTree *tree, uint32_t top, uint32_t *cur, uint32_t *level, uint32_t target) {
  while (*level < target) {
    int32_t status = climb(tree, top, cur, level);
    if (status != 0) return status;
  }
  return 0;
}

// The first level-t node after the sub-tree of cur (counted level L >= t):
// the next peer, or its first level-t descendant, of cur or of its nearest
// ancestor below top that has one.
int32_t next_after_subtree(ZoTree *tree, uint32_t top, uint32_t cur, uint32_t level, uint32_t t,
                           uint32_t *result) {
  for (uint32_t budget = node_walk_budget(tree); budget != 0; --budget) {
    uint32_t peer = 0;
    int32_t status = ZoTreeNextPeerEx(tree, top, cur, &peer);
    if (status == ZOTREE_E_PATH) {
      status = climb(tree, top, &cur, &level);
      if (status != 0) return status;
      continue;
    }
    if (status != 0) return status;
    cur = peer;
    if (level == t) {
      *result = cur;
      return 0;
    }
    status = find_node_checked(tree, cur, 0, t, result);
    if (status != ZOTREE_E_PATH) return status;
  }
  return ZOTREE_E_STALE;
}

// Next node of level t after node. *result is 0 on entry.
int32_t next_in_level(ZoTree *tree, uint32_t top, uint32_t node, uint32_t t, uint32_t *result) {
  uint8_t nodeLevel = 0;
  int32_t status = ZoTreeGetLevel(tree, node, &nodeLevel);
  if (status != 0) return status;
  uint32_t cur = node;
  uint32_t level = nodeLevel;
  if (level > t) {
    status = find_node_checked(tree, cur, 0, t, result);
    if (status != ZOTREE_E_PATH) return status;
  } else {
    status = climb_to(tree, top, &cur, &level, t);
    if (status != 0) return status;
  }
  return next_after_subtree(tree, top, cur, level, t, result);
}

// The last level-t node of cur's sub-tree, or ZOTREE_E_PATH when it has
// none. ZoTreeTotalCounts and ZoTreeFindNode failures.
int32_t last_in_subtree(ZoTree *tree, uint32_t cur, uint32_t t, uint32_t *result) {
  uint32_t count = 0;
  int32_t status = ZoTreeTotalCounts(tree, cur, int32_t(t), &count);
  if (status != 0) return status;
  if (count == 0) return ZOTREE_E_PATH;
  return find_node_checked(tree, cur, count - 1, t, result);
}

// The last level-t node before the sub-tree of cur (counted level L > t):
// the last one in the sub-tree of cur's previous peer, or of an earlier
// peer, or of the previous peers of its ancestors below top. Ancestors met
// on the way are above t and never the answer.
int32_t prev_before_subtree(ZoTree *tree, uint32_t top, uint32_t cur, uint32_t level, uint32_t t,
                            uint32_t *result) {
  for (uint32_t budget = node_walk_budget(tree); budget != 0; --budget) {
    uint32_t peer = 0;
    int32_t status = ZoTreePrevPeerEx(tree, top, cur, &peer);
    if (status == ZOTREE_E_PATH) {
      status = climb(tree, top, &cur, &level);
      if (status != 0) return status;
      continue;
    }
    if (status != 0) return status;
    cur = peer;
    status = last_in_subtree(tree, cur, t, result);
    if (status != ZOTREE_E_PATH) return status;
  }
  return ZOTREE_E_STALE;
}

// Previous node of level t before node. *result is 0 on entry.
int32_t prev_in_level(ZoTree *tree, uint32_t top, uint32_t node, uint32_t t, uint32_t *result) {
  uint8_t nodeLevel = 0;
  int32_t status = ZoTreeGetLevel(tree, node, &nodeLevel);
  if (status != 0) return status;
  uint32_t cur = node;
  uint32_t level = nodeLevel;
  if (level < t) {
    // The level-t ancestor comes before node in pre-order.
    status = climb_to(tree, top, &cur, &level, t);
    if (status != 0) return status;
    *result = cur;
    return 0;
  }
  if (level == t) {
    status = ZoTreePrevPeerEx(tree, top, cur, result);
    if (status != ZOTREE_E_PATH) return status;
    status = climb(tree, top, &cur, &level);
    if (status != 0) return status;
    return prev_before_subtree(tree, top, cur, level, t, result);
  }
  // Above t: the previous node of node's own level holds, at its end, the
  // last level-t node before node, unless its sub-tree has none. That call
  // asks for node's own level, so it recurses no further.
  status = prev_in_level(tree, top, node, level, &cur);
  if (status != 0) return status;
  status = last_in_subtree(tree, cur, t, result);
  if (status != ZOTREE_E_PATH) return status;
  return prev_before_subtree(tree, top, cur, level, t, result);
}

// A walk of one level: next_in_level or prev_in_level.
using LevelWalk = int32_t (*)(ZoTree *, uint32_t, uint32_t, uint32_t, uint32_t *);

// Shared entry of the Ex forms: checks result, zeroes it, keeps the low 8
// bits of level, and makes sure a failure leaves 0 behind.
int32_t run_level_walk(ZoTree *tree, uint32_t top, uint32_t node, uint32_t level, uint32_t *result,
                       LevelWalk walk) {
  if (!result) return ZOTREE_E_PARAM;
  *result = 0;
  int32_t status = walk(tree, top, node, level & 0xFF, result);
  if (status != 0) *result = 0;
  return status;
}

// Plain forms: the Ex walk with top 1 and node's own level.
int32_t run_own_level_walk(ZoTree *tree, uint32_t node, uint32_t *result, LevelWalk walk) {
  if (!result) return ZOTREE_E_PARAM;
  *result = 0;
  uint8_t level = 0;
  int32_t status = ZoTreeGetLevel(tree, node, &level);
  if (status != 0) return status;
  return run_level_walk(tree, 1, node, level, result, walk);
}

} // namespace

// The first node of level (low 8 bits) after node in pre-order within top.
// ZOTREE_E_PATH when there is none; node access, ZoTreeNodeCount,
// ZoTreeFindNode failures. *result 0 on every failure.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextInLevelEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                               uint32_t level, uint32_t *result) {
  return run_level_walk(tree, top, node, level, result, next_in_level);
}

// The last node of level (low 8 bits) before node in pre-order within top.
// ZOTREE_E_PATH when there is none; node access, ZoTreeNodeCount,
// ZoTreeFindNode and ZoTreeTotalCounts failures. *result 0 on every failure.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevInLevelEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                               uint32_t level, uint32_t *result) {
  return run_level_walk(tree, top, node, level, result, prev_in_level);
}

// ZoTreeNextInLevelEx with top 1 and node's own level.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextInLevel(ZoTree *tree, uint32_t node, uint32_t *result) {
  return run_own_level_walk(tree, node, result, next_in_level);
}

// ZoTreePrevInLevelEx with top 1 and node's own level.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevInLevel(ZoTree *tree, uint32_t node, uint32_t *result) {
  return run_own_level_walk(tree, node, result, prev_in_level);
}
