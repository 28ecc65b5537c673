// ZoTreeNodeMoveEx and ZoTreeNodeMove: where runs land, how runs are cut,
// refusals that change nothing, and allocation failures that put the run
// back.
#include <gtest/gtest.h>

#include <string>

#include "platform/alloc.h"
#include "store/node_access.h"
#include "store/record.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"

namespace {

struct MoveCase {
  const char *outline;
  uint32_t dest, src, count;
  int32_t status;     // the number moved, or the failure
  const char *expect; // shape afterwards; null: unchanged
};

TEST(EditMove, LandsAfterDestOrAtTheFrontBelowIt) {
  const MoveCase cases[] = {
      // Onto an earlier peer: right after it.
      {"2(1(0 0 0 0))", 3, 5, 1, 1, "1(2(3 5 4 6))"},
      // Onto the peer right before it: the order stays.
      {"2(1(0 0 0 0))", 4, 5, 1, 1, "1(2(3 4 5 6))"},
      // Onto a later peer, with the run after dest's old slot.
      {"2(1(0 0 0 0))", 6, 3, 2, 2, "1(2(5 6 3 4))"},
      // Onto its own parent: the parent's first child.
      {"2(1(0 0 0 0))", 2, 5, 1, 1, "1(2(5 3 4 6))"},
      // Onto its grandparent: first child of the grandparent's first child.
      {"3(2(1(0 0) 1(0)))", 1, 7, 1, 1, "1(2(3(7 4 5) 6))"},
      // A run onto a branch of a higher level: its first level-1 branch,
      // skipping an empty branch of level 2 on the way.
      {"3(2 2(1(0)) 2(1(0 0)))", 1, 8, 2, 2, "1(2 3(4(8 9 5)) 6(7))"},
      // A count past the end of the parent moves what there is.
      {"2(1(0 0 0) 1(0))", 7, 4, 10, 2, "1(2(3) 6(7 4 5))"},
      // A branch with its sub-tree, to another parent.
      {"3(2(1(0 0)) 2(1(0)))", 7, 3, 1, 1, "1(2 6(7(8) 3(4 5)))"},
      // Count 0 moves nothing and succeeds.
      {"2(1(0 0 0) 1(0))", 7, 4, 0, 0, nullptr},
  };
  for (const MoveCase &c : cases) {
    SCOPED_TRACE(std::string(c.outline) + " " + std::to_string(c.src) + " to " + std::to_string(c.dest));
    ZoTree *t = nullptr;
    ASSERT_EQ(ZoTreeNew(&t), 0);
    build_tree(t, c.outline);
    std::string before = shape(t);
    int64_t held = alloc_outstanding();
    EXPECT_EQ(ZoTreeNodeMoveEx(t, c.dest, c.src, c.count), c.status);
    EXPECT_EQ(alloc_outstanding(), held); // scratch released, resizes replace
    EXPECT_EQ(shape(t), c.expect ? c.expect : before);
    EXPECT_EQ(check_tree(t), "");
    ZoTreeDone(t);
  }
}

TEST(EditMove, RefusalsChangeNothing) {
  const MoveCase cases[] = {
      {"2(1(0 0 0))", 4, 4, 1, ZOTREE_E_PARAM, nullptr}, // onto itself
      {"2(1(0 0 0))", 3, 2, 1, ZOTREE_E_PATH, nullptr},  // dest below src
      {"2(1(0 0 0))", 2, 1, 1, ZOTREE_E_PATH, nullptr},  // the root
      {"2(1(0 0 0))", 5, 3, 3, ZOTREE_E_STALE, nullptr}, // dest inside the run
      {"3(2(1(0)) 2)", 5, 4, 1, ZOTREE_E_PATH, nullptr}, // no level-1 branch under dest
      {"2(1(0 0 0))", 0, 3, 1, ZOTREE_E_PARAM, nullptr}, // no dest
      {"2(1(0 0 0))", 3, 0, 1, ZOTREE_E_PARAM, nullptr}, // no src
      {"3(2(1(0)) 2)", 5, 4, 0, ZOTREE_E_PATH, nullptr}, // count 0 still checks dest
  };
  for (const MoveCase &c : cases) {
    SCOPED_TRACE(std::string(c.outline) + " " + std::to_string(c.src) + " to " + std::to_string(c.dest));
    ZoTree *t = nullptr;
    ASSERT_EQ(ZoTreeNew(&t), 0);
    build_tree(t, c.outline);
    std::string before = shape(t);
    EXPECT_EQ(ZoTreeNodeMoveEx(t, c.dest, c.src, c.count), c.status);
    EXPECT_EQ(shape(t), before);
    EXPECT_EQ(check_tree(t), "");
    ZoTreeDone(t);
  }
}

TEST(EditMove, RefusesANodeInNoChildList) {
  ZoTree *t = nullptr;
  ASSERT_EQ(ZoTreeNew(&t), 0);
  build_tree(t, "2(1(0 0))");
  uint32_t page = 0;
  ASSERT_EQ(ZoTreeNodeNew(t, 0, &page), 0);
  EXPECT_EQ(ZoTreeNodeMoveEx(t, 3, page, 1), ZOTREE_E_PARAM);
  EXPECT_EQ(shape(t), "1(2(3 4))");
  // Nor can a run go after a node in no child list: there is no list.
  EXPECT_EQ(ZoTreeNodeMoveEx(t, page, 3, 1), ZOTREE_E_PARAM);
  EXPECT_EQ(shape(t), "1(2(3 4))");
  ZoTreeDone(t);
}

TEST(EditMove, SingleMoveReturnsZero) {
  ZoTree *t = nullptr;
  ASSERT_EQ(ZoTreeNew(&t), 0);
  build_tree(t, "2(1(0 0 0))"); // 1 2(3 4 5)
  EXPECT_EQ(ZoTreeNodeMove(t, 3, 5), 0);
  EXPECT_EQ(shape(t), "1(2(3 5 4))");
  EXPECT_EQ(ZoTreeNodeMove(t, 3, 3), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeNodeMove(t, 3, 2), ZOTREE_E_PATH);
  EXPECT_TREE_OK(t);
  ZoTreeDone(t);
}

// ---- Allocation failures ----

// Gives node's child list exactly capacity entries, so that a test knows
// which put must grow it, whatever capacities the tree builder left.
void set_capacity(ZoTree *tree, uint32_t node, uint32_t capacity) {
  uint8_t *rec = nullptr;
  ASSERT_EQ(node_pin(tree, node, &rec), 0);
  uint32_t level = rec_level(rec);
  ASSERT_LE(br_child_count(rec), capacity);
  node_release(tree, node);
  ASSERT_EQ(record_resize(tree, node, level, capacity), 0);
  ASSERT_EQ(node_pin(tree, node, &rec), 0);
  br_set_child_capacity(rec, capacity);
  node_release(tree, node);
}

// Moves count nodes from src to dest in outline, whose node 5 gets child
// capacity cap5, with allocation n failing, n = 1, 2, ...: every failure
// must leave the tree exactly as it was, sound, with nothing held once it
// is done (a failed move may leave its arena a slab the richer); the first
// attempt that reaches no armed allocation must give success. Returns the
// number of allocations the move makes.
uint32_t fault_move(const char *outline, uint32_t cap5, uint32_t dest, uint32_t src, uint32_t count,
                    const char *success) {
  for (uint32_t n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    int64_t held = alloc_outstanding();
    ZoTree *t = nullptr;
    EXPECT_EQ(ZoTreeNew(&t), 0);
    build_tree(t, outline);
    set_capacity(t, 5, cap5);
    std::string before = shape(t);
    fault_arm(n);
    int32_t status = ZoTreeNodeMoveEx(t, dest, src, count);
    bool fired = fault_fired();
    fault_disarm();
    EXPECT_EQ(check_tree(t), "");
    if (!fired) {
      EXPECT_EQ(status, int32_t(count));
      EXPECT_EQ(shape(t), success);
      ZoTreeDone(t);
      EXPECT_EQ(alloc_outstanding(), held);
      return n - 1;
    }
    EXPECT_EQ(status, ZOTREE_E_NOMEM);
    EXPECT_EQ(shape(t), before);
    ZoTreeDone(t);
    EXPECT_EQ(alloc_outstanding(), held);
  }
}

TEST(EditMove, FailedGrowthPutsTheRunBack) {
  // 5 holds four children at capacity 4: two more must grow its list (a
  // scratch array, the record and a slab for its size class).
  EXPECT_EQ(fault_move("2(1(0 0) 1(0 0 0 0))", 4, 6, 3, 2, "1(2 5(6 3 4 7 8 9))"), 3u);
  // A single node needs no scratch array: only the growth can fail.
  EXPECT_EQ(fault_move("2(1(0 0) 1(0 0 0 0))", 4, 6, 3, 1, "1(2(4) 5(6 3 7 8 9))"), 1u);
  // With room in the target a single move allocates nothing at all.
  EXPECT_EQ(fault_move("2(1(0 0) 1(0 0 0))", 4, 6, 3, 1, "1(2(4) 5(6 3 7 8))"), 0u);
}

} // namespace
