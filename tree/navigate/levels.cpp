// In-level steps: the next or previous node of one level in pre-order
// within a top node. Levels are strict, so the walk counts levels as it
// climbs (one per parent step) instead of reading every ancestor, and it
// descends through finds (checked ones) and level totals, whose per-level
// counts skip whole sub-trees instead of walking the nodes in between.
// Each walk over peers and ancestors meets a node at most once in a sound
// tree, so it stops with ZOTREE_E_STALE after as many rounds as the tree
// has nodes.
#include "navigate/steps.h"
#include "navigate/walks.h"
#include "position/find_count.h"
#include "store/counts.h"
#include "store/damage.h"
#include "store/node_access.h"
#include "store/record.h"
#include "wvtreen.h"

namespace {

enum class Direction { Next, Prev };

// Moves *cur to its parent within top and counts one level up in *level.
// The parent step's failures (kWalkEnd at top or the root);
// ZOTREE_E_STALE when the count passes kMaxLevel: no ancestor of a real node
// lies above it, so the parent chain does not end.
int32_t climb(ZoTree *tree, uint32_t top, uint32_t *cur, uint32_t *level) {
  int32_t status = parent_step(tree, top, *cur, cur);
  if (status != 0) return status;
  if (++*level > kMaxLevel) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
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

// The first level-t node of cur's sub-tree (cur of counted level >= t):
// cur itself at level t, else its first level-t descendant. kWalkEnd when
// it has none; find failures.
int32_t first_in_subtree(ZoTree *tree, uint32_t cur, uint32_t level, uint32_t t, uint32_t *result) {
  if (level == t) {
    *result = cur;
    return 0;
  }
  return find_node_checked(tree, cur, 0, t, result);
}

// The last level-t node of cur's sub-tree, or kWalkEnd when it has none.
// Count and find failures.
int32_t last_in_subtree(ZoTree *tree, uint32_t cur, uint32_t t, uint32_t *result) {
  uint32_t count = 0;
  int32_t status = level_total(tree, cur, int32_t(t), &count);
  if (status != 0) return status;
  if (count == 0) return kWalkEnd;
  return find_node_checked(tree, cur, count - 1, t, result);
}

// The nearest level-t node beyond the sub-tree of cur (counted level L >= t)
// in direction: the first (Next) or last (Prev) one in the sub-tree of a
// peer of cur on that side, or of such a peer of its ancestors below top.
// Ancestors met on the way are above t and never the answer.
int32_t beyond_subtree(ZoTree *tree, uint32_t top, uint32_t cur, uint32_t level, uint32_t t, Direction dir,
                       uint32_t *result) {
  for (uint32_t budget = node_walk_budget(tree); budget != 0; --budget) {
    uint32_t peer = 0;
    int32_t status = peer_step(tree, top, cur, dir == Direction::Next ? +1 : -1, &peer);
    if (status == kWalkEnd) {
      status = climb(tree, top, &cur, &level);
      if (status != 0) return status;
      continue;
    }
    if (status != 0) return status;
    cur = peer;
    status = dir == Direction::Next ? first_in_subtree(tree, cur, level, t, result)
                                    : last_in_subtree(tree, cur, t, result);
    if (status != kWalkEnd) return status;
  }
  return WVTREEN_DAMAGED(ZOTREE_E_STALE);
}

// Next node of level t after node. *result is 0 on entry.
int32_t next_in_level(ZoTree *tree, uint32_t top, uint32_t node, uint32_t t, uint32_t *result) {
  NodeSummary self;
  int32_t status = node_read(tree, node, &self);
  if (status != 0) return status;
  uint32_t cur = node;
  uint32_t level = self.level;
  if (level > t) {
    status = find_node_checked(tree, cur, 0, t, result);
    if (status != kWalkEnd) return status;
  } else {
    status = climb_to(tree, top, &cur, &level, t);
    if (status != 0) return status;
  }
  return beyond_subtree(tree, top, cur, level, t, Direction::Next, result);
}

// Previous node of level t before node. *result is 0 on entry.
int32_t prev_in_level(ZoTree *tree, uint32_t top, uint32_t node, uint32_t t, uint32_t *result) {
  NodeSummary self;
  int32_t status = node_read(tree, node, &self);
  if (status != 0) return status;
  uint32_t cur = node;
  uint32_t level = self.level;
  if (level < t) {
    // The level-t ancestor comes before node in pre-order.
    status = climb_to(tree, top, &cur, &level, t);
    if (status != 0) return status;
    *result = cur;
    return 0;
  }
  if (level == t) {
    status = peer_step(tree, top, cur, -1, result);
    if (status != kWalkEnd) return status;
    status = climb(tree, top, &cur, &level);
    if (status != 0) return status;
    return beyond_subtree(tree, top, cur, level, t, Direction::Prev, result);
  }
  // Above t: the previous node of node's own level holds, at its end, the
  // last level-t node before node, unless its sub-tree has none. That call
  // asks for node's own level, so it recurses no further.
  status = prev_in_level(tree, top, node, level, &cur);
  if (status != 0) return status;
  status = last_in_subtree(tree, cur, t, result);
  if (status != kWalkEnd) return status;
  return beyond_subtree(tree, top, cur, level, t, Direction::Prev, result);
}

// A walk of one level: next_in_level or prev_in_level.
using LevelWalk = int32_t (*)(ZoTree *, uint32_t, uint32_t, uint32_t, uint32_t *);

// Shared entry of the exports: zeroes result, keeps the low 8 bits of level,
// and makes sure a failure leaves 0 behind.
int32_t run_level_walk(ZoTree *tree, uint32_t top, uint32_t node, uint32_t level, uint32_t *result,
                       LevelWalk walk) {
  *result = 0;
  int32_t status = walk(tree, top, node, level & 0xFF, result);
  if (status != 0) *result = 0;
  return status;
}

// Plain forms: the Ex walk with top 1 and node's own level.
int32_t run_own_level_walk(ZoTree *tree, uint32_t node, uint32_t *result, LevelWalk walk) {
  *result = 0;
  NodeSummary self;
  int32_t status = node_read(tree, node, &self);
  if (status != 0) return status;
  return run_level_walk(tree, 1, node, self.level, result, walk);
}

} // namespace

int32_t step_in_level(ZoTree *tree, uint32_t top, uint32_t node, uint32_t level, bool forward,
                      uint32_t *result) {
  return run_level_walk(tree, top, node, level, result, forward ? next_in_level : prev_in_level);
}

// The first node of level (low 8 bits) after node in pre-order within top.
// ZOTREE_E_PATH when there is none; ZOTREE_E_PARAM for a null result; node
// access, slot lookup and find failures. *result 0 on every failure.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextInLevelEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                               uint32_t level, uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return run_level_walk(tree, top, node, level, result, next_in_level);
}

// The last node of level (low 8 bits) before node in pre-order within top.
// ZOTREE_E_PATH when there is none; ZOTREE_E_PARAM for a null result; node
// access, slot lookup, find and level total failures. *result 0 on every failure.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevInLevelEx(ZoTree *tree, uint32_t top, uint32_t node,
                                                               uint32_t level, uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return run_level_walk(tree, top, node, level, result, prev_in_level);
}

// ZoTreeNextInLevelEx with top 1 and node's own level.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextInLevel(ZoTree *tree, uint32_t node, uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return run_own_level_walk(tree, node, result, next_in_level);
}

// ZoTreePrevInLevelEx with top 1 and node's own level.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevInLevel(ZoTree *tree, uint32_t node, uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return run_own_level_walk(tree, node, result, prev_in_level);
}
