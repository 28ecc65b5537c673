// Parent, pre-order and peer steps: walks agree with the record model both
// ways, top nodes bound them, and every failure gives 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "edit/children.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"

namespace {

class Steps : public BothWaysTreeTest {};

using StepEx = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, uint32_t, uint32_t *);
using Step = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, uint32_t *);

// Expects step(top, node) to give status and result (0 with every failure).
void expect_step(ZoTree *tree, StepEx step, uint32_t top, uint32_t node, int32_t status, uint32_t result) {
  uint32_t got = 0xDEAD;
  EXPECT_EQ(step(tree, top, node, &got), status) << "top " << top << " node " << node;
  EXPECT_EQ(got, result) << "top " << top << " node " << node;
}

// Walks from start with step until it fails; gives the nodes met, start
// first, and the final status.
std::vector<uint32_t> walk(ZoTree *tree, StepEx step, uint32_t top, uint32_t start, int32_t *end) {
  std::vector<uint32_t> met{start};
  uint32_t cur = start;
  for (;;) {
    uint32_t next = 0xDEAD;
    *end = step(tree, top, cur, &next);
    if (*end != 0) {
      EXPECT_EQ(next, 0u);
      return met;
    }
    met.push_back(next);
    cur = next;
    if (met.size() > 10000) return met;
  }
}

TEST_P(Steps, PreorderWalksBothWaysMatchModel) {
  const char *outlines[] = {
      "1",
      "1(0 0 0)",
      "2(1 1(0 0) 1 1(0))",
      "3(2(1(0 0) 1 1(0)) 2 2(1(0 0 0 0) 1(0)) 2(1 1))",
  };
  for (const char *outline : outlines) {
    ZoTree *t = nullptr;
    ASSERT_EQ(new_tree(&t), 0);
    std::vector<uint32_t> nodes = build_tree(t, outline);
    // Every node as top: its sub-tree forward from it, backward from its end.
    for (uint32_t top : nodes) {
      std::vector<uint32_t> model = preorder_model(t, top);
      int32_t end = 0;
      std::vector<uint32_t> forward = walk(t, ZoTreeNextEx, top, top, &end);
      EXPECT_EQ(end, ZOTREE_E_PATH);
      EXPECT_EQ(forward, model) << outline << " top " << top;
      std::vector<uint32_t> backward = walk(t, ZoTreePrevEx, top, model.back(), &end);
      EXPECT_EQ(end, ZOTREE_E_PATH);
      std::reverse(backward.begin(), backward.end());
      EXPECT_EQ(backward, model) << outline << " top " << top;
    }
    EXPECT_EQ(check_tree(t), "") << outline;
    ZoTreeDone(t);
  }
}

TEST_P(Steps, PlainFormsUseTheRoot) {
  // nodes: 1, 2(3 4), 5(6)
  build_tree(tree, "2(1(0 0) 1(0))");
  struct Case {
    Step plain;
    StepEx ex;
  };
  for (Case c :
       {Case{ZoTreeParent, ZoTreeParentEx}, Case{ZoTreeNext, ZoTreeNextEx}, Case{ZoTreePrev, ZoTreePrevEx},
        Case{ZoTreeNextPeer, ZoTreeNextPeerEx}, Case{ZoTreePrevPeer, ZoTreePrevPeerEx}}) {
    for (uint32_t node = 0; node <= 6; ++node) {
      uint32_t a = 0xDEAD, b = 0xBEEF;
      EXPECT_EQ(c.plain(tree, node, &a), c.ex(tree, 1, node, &b)) << node;
      EXPECT_EQ(a, b) << node;
    }
    EXPECT_EQ(c.plain(tree, 3, nullptr), ZOTREE_E_PARAM);
    EXPECT_EQ(c.ex(tree, 1, 3, nullptr), ZOTREE_E_PARAM);
  }
}

TEST_P(Steps, ParentAndPeerEnds) {
  // nodes: 1, 2(3 4), 5(6)
  build_tree(tree, "2(1(0 0) 1(0))");
  expect_step(tree, ZoTreeParentEx, 1, 3, 0, 2);
  expect_step(tree, ZoTreeParentEx, 1, 1, ZOTREE_E_PATH, 0);
  expect_step(tree, ZoTreeParentEx, 0, 1, ZOTREE_E_PATH, 0); // the root has no parent
  expect_step(tree, ZoTreeParentEx, 2, 2, ZOTREE_E_PATH, 0); // top, though it has one
  expect_step(tree, ZoTreeParentEx, 0, 0, ZOTREE_E_PATH, 0); // compared before any access
  expect_step(tree, ZoTreeParentEx, 1, 0, ZOTREE_E_PARAM, 0);
  expect_step(tree, ZoTreeParentEx, 1, 77, ZOTREE_E_PARAM, 0); // no record (after the message)

  expect_step(tree, ZoTreeNextPeerEx, 1, 3, 0, 4);
  expect_step(tree, ZoTreeNextPeerEx, 1, 4, ZOTREE_E_PATH, 0);
  expect_step(tree, ZoTreeNextPeerEx, 1, 2, 0, 5);
  expect_step(tree, ZoTreePrevPeerEx, 1, 4, 0, 3);
  expect_step(tree, ZoTreePrevPeerEx, 1, 3, ZOTREE_E_PATH, 0);
  expect_step(tree, ZoTreePrevPeerEx, 1, 5, 0, 2);
  // The top node's own peers lie outside its walk.
  expect_step(tree, ZoTreeNextPeerEx, 2, 2, ZOTREE_E_PATH, 0);
  expect_step(tree, ZoTreePrevPeerEx, 5, 5, ZOTREE_E_PATH, 0);
  expect_step(tree, ZoTreeNextPeerEx, 1, 1, ZOTREE_E_PATH, 0);
  // A node outside top's sub-tree runs by the same rules.
  expect_step(tree, ZoTreeNextPeerEx, 5, 3, 0, 4);
  expect_step(tree, ZoTreeNextEx, 5, 4, 0, 5);
  expect_step(tree, ZoTreePrevEx, 5, 3, 0, 2);
  EXPECT_TREE_OK(tree);
}

TEST_P(Steps, PreorderEdges) {
  // nodes: 1, 2(3(4 5) 6), 7, 8(9(10))
  build_tree(tree, "3(2(1(0 0) 1) 2 2(1(0)))");
  expect_step(tree, ZoTreeNextEx, 1, 6, 0, 7); // empty branch: on to the next peer
  expect_step(tree, ZoTreeNextEx, 1, 7, 0, 8); // the same at level 2
  expect_step(tree, ZoTreeNextEx, 2, 6, ZOTREE_E_PATH, 0);
  expect_step(tree, ZoTreeNextEx, 2, 2, 0, 3); // node = top: its first child
  expect_step(tree, ZoTreeNextEx, 7, 7, ZOTREE_E_PATH, 0);
  expect_step(tree, ZoTreeNextEx, 1, 10, ZOTREE_E_PATH, 0);
  expect_step(tree, ZoTreePrevEx, 1, 10, 0, 9);
  expect_step(tree, ZoTreePrevEx, 1, 7, 0, 6); // previous peer's last node
  expect_step(tree, ZoTreePrevEx, 1, 8, 0, 7); // previous peer is an empty branch
  expect_step(tree, ZoTreePrevEx, 1, 2, 0, 1); // first child: the parent
  expect_step(tree, ZoTreePrevEx, 2, 3, 0, 2);
  expect_step(tree, ZoTreePrevEx, 2, 2, ZOTREE_E_PATH, 0);
  expect_step(tree, ZoTreePrevEx, 1, 6, 0, 5);
  EXPECT_TREE_OK(tree);
}

TEST_P(Steps, LookupFailuresPassThrough) {
  // nodes: 1, 2(3 4), 5(6)
  build_tree(tree, "2(1(0 0) 1(0))");
  uint32_t taken = 0;
  ASSERT_EQ(children_take(tree, 2, 1, 1, &taken), 0);
  // The taken page still names its parent, which no longer lists it.
  expect_step(tree, ZoTreeParentEx, 1, 4, 0, 2);
  expect_step(tree, ZoTreeNextPeerEx, 1, 4, ZOTREE_E_STALE, 0);
  expect_step(tree, ZoTreePrevPeerEx, 1, 4, ZOTREE_E_STALE, 0);
  expect_step(tree, ZoTreeNextEx, 1, 4, ZOTREE_E_STALE, 0);
  expect_step(tree, ZoTreePrevEx, 1, 4, ZOTREE_E_STALE, 0);
  EXPECT_TREE_OK(tree);
}

TEST_P(Steps, DamagedListsEndTheDescent) {
  // nodes: 1, 2(3), 4(5). Nodes 2 and 4 are made to list each other, so
  // the descent through last children of 2 would never reach a page.
  build_tree(tree, "2(1(0) 1(0))");
  poke(2, [](uint8_t *r) { br_set_child(r, 0, 4); });
  poke(4, [](uint8_t *r) { br_set_child(r, 0, 2); });
  uint32_t got = 0xDEAD;
  EXPECT_EQ(ZoTreePrevEx(tree, 1, 4, &got), ZOTREE_E_STALE);
  EXPECT_EQ(got, 0u);
  EXPECT_NE(check_tree(tree), "");
}

TEST_P(Steps, DamagedHintsNeverLeadOutOfTheList) {
  // A page's slot hint at the edges of the 32-bit range, at the list's end
  // and one past it: a step from it gives the next page (the hint is looked
  // up again) or reports damage, and never reads outside its parent.
  for (uint32_t hint : {0xFFFFFFFFu, 0xFFFFFFFEu, 0x7FFFFFFFu, 3u, 4u}) {
    ZoTreeDone(tree);
    ASSERT_EQ(new_tree(&tree), 0);
    std::vector<uint32_t> made = build_tree(tree, "2(1(0 0 0))");
    uint32_t first = made[2], second = made[3];
    poke(first, [hint](uint8_t *r) { rec_set_slot_hint(r, hint); });
    for (Step step : {Step(ZoTreeNext), Step(ZoTreeNextPage)}) {
      uint32_t got = 0xDEAD;
      int32_t status = step(tree, first, &got);
      EXPECT_TRUE(status == 0 || status == ZOTREE_E_STALE) << hint << " gave " << status;
      EXPECT_EQ(got, status == 0 ? second : 0u) << hint;
    }
  }
}

INSTANTIATE_BOTH_WAYS(Steps);

} // namespace
