// ZoTreeNodeExtract, ZoTreeNodeDelete and ZoTreeNodeDelIfBarren: what each
// takes out, what it frees, what it refuses, and allocation failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/alloc.h"
#include "store/node_access.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"

namespace {

// Pages in pre-order, from the records.
std::vector<uint32_t> pages(ZoTree *tree) {
  std::vector<uint32_t> out;
  // The pin and its release form a pair: a failed pin skips the node without a release, and a
  // successful one is released after the level check, whether or not the node is a page.
  for (uint32_t node : preorder_model(tree)) {
    uint8_t *rec = nullptr;
    if (node_pin(tree, node, &rec) != 0) continue;
    if (!rec_is_branch(rec)) out.push_back(node);
    node_release(tree, node);
  }
  return out;
}

// The tree hands back its client data as data, so the cast holds only while
// ZOTREE_ATTR_CLIENT_DATA carries the address of a vector of this exact type. Each call appends
// one index, which keeps the order in which nodes were freed.
int32_t ZOTREE_CALL note_freed(ZoTree *, uintptr_t data, uint32_t index) {
  reinterpret_cast<std::vector<uint32_t> *>(data)->push_back(index);
  return 0;
}

struct EditRemove : TreeTest {
  std::vector<uint32_t> freed;
  // Records node-freed notifications from here on.
  void watch_frees() {
    // Set before the callback, so that note_freed is never registered without the vector it casts
    // back to. Tests call this after build_tree, so freed holds only what the edit under test
    // releases.
    ZoTreeSet(tree, ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(&freed));
    ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC_EX, reinterpret_cast<uintptr_t>(&note_freed));
  }
};

// ---- Delete ----

TEST_F(EditRemove, DeleteCutsTheRunAtTheEnd) {
  build_tree(tree, "2(1(0 0 0 0))"); // 1 2(3 4 5 6)
  watch_frees();
  // Node 2 has just 5 and 6 from this slot on, so a count of 3 is cut to 2, and the result is the
  // number taken out, not the number asked for.
  EXPECT_EQ(ZoTreeNodeDelete(tree, 5, 3), 2);
  EXPECT_EQ(shape(tree), "1(2(3 4))");
  EXPECT_EQ(freed, (std::vector<uint32_t>{5, 6}));
  EXPECT_TRUE(is_detached(tree, 5));
  EXPECT_TRUE(is_detached(tree, 6));
  EXPECT_TREE_OK(tree);
}

TEST_F(EditRemove, DeleteFreesWholeSubTrees) {
  build_tree(tree, "3(2(1(0 0)) 2)"); // 1 2(3(4 5)) 6
  watch_frees();
  EXPECT_EQ(ZoTreeNodeDelete(tree, 2, 1), 1);
  EXPECT_EQ(shape(tree), "1(6)");
  EXPECT_EQ(freed, (std::vector<uint32_t>{4, 5, 3, 2})); // children before parents
  // Starts at a value other than the expected 0, so the check below passes only if the call really
  // wrote its result.
  uint32_t count = 9;
  ASSERT_EQ(ZoTreeTotalCounts(tree, 1, 0, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_TREE_OK(tree);
}

TEST_F(EditRemove, DeleteRefusals) {
  build_tree(tree, "2(1(0 0))");
  EXPECT_EQ(ZoTreeNodeDelete(tree, 0, 0), 0); // count 0 reads nothing
  EXPECT_EQ(ZoTreeNodeDelete(nullptr, 3, 0), 0);
  EXPECT_EQ(ZoTreeNodeDelete(tree, 1, 1), ZOTREE_E_PATH);
  EXPECT_EQ(ZoTreeNodeDelete(tree, 1, 5), ZOTREE_E_PATH);
  // Index 0 is refused once there is something to delete; with count 0 above, the same index gave
  // 0.
  EXPECT_EQ(ZoTreeNodeDelete(tree, 0, 2), ZOTREE_E_PARAM);
  EXPECT_EQ(shape(tree), "1(2(3 4))");
  // Taken out once, a node has no slot any more.
  ASSERT_EQ(ZoTreeNodeDelete(tree, 3, 1), 1);
  // Node 4 is still in the list, but a run whose first node has no slot is refused whole, so 4
  // survives.
  EXPECT_EQ(ZoTreeNodeDelete(tree, 3, 2), ZOTREE_E_STALE);
  EXPECT_EQ(shape(tree), "1(2(4))");
  EXPECT_TREE_OK(tree);
}

TEST(EditRemoveFaults, DeleteScratchFailureChangesNothing) {
  ZoTree *t = nullptr;
  ASSERT_EQ(ZoTreeNew(&t), 0);
  build_tree(t, "2(1(0 0 0))");
  // Taken after the build. The figure must be the same once all three pages are deleted, so the
  // scratch array has to be given back.
  int64_t held = alloc_outstanding();
  fault_arm(1);
  EXPECT_EQ(ZoTreeNodeDelete(t, 3, 2), ZOTREE_E_NOMEM);
  fault_disarm();
  EXPECT_EQ(shape(t), "1(2(3 4 5))");
  // One node needs no scratch array.
  fault_arm(1);
  EXPECT_EQ(ZoTreeNodeDelete(t, 3, 1), 1);
  // Success alone could hide an absorbed failure; a fault that never fired shows that no
  // allocation was attempted.
  EXPECT_FALSE(fault_fired());
  fault_disarm();
  EXPECT_EQ(ZoTreeNodeDelete(t, 4, 2), 2);
  EXPECT_EQ(alloc_outstanding(), held);
  EXPECT_EQ(shape(t), "1(2)");
  EXPECT_EQ(check_tree(t), "");
  ZoTreeDone(t);
}

// ---- Extract ----

TEST_F(EditRemove, ExtractPageRemovesIt) {
  build_tree(tree, "2(1(0 0 0))"); // 1 2(3 4 5)
  EXPECT_EQ(ZoTreeNodeExtract(tree, 4), 0);
  EXPECT_EQ(shape(tree), "1(2(3 5))");
  EXPECT_TRUE(is_detached(tree, 4));
  EXPECT_TREE_OK(tree);
}

TEST_F(EditRemove, ExtractBranchHandsItsChildrenToThePreviousPeer) {
  build_tree(tree, "3(2(1(0) 1(0 0) 1(0)))"); // 1 2(3(4) 5(6 7) 8(9))
  std::vector<uint32_t> before = pages(tree);
  EXPECT_EQ(ZoTreeNodeExtract(tree, 5), 0);
  EXPECT_EQ(shape(tree), "1(2(3(4 6 7) 8(9)))");
  // Page order stays 4 6 7 9, because 6 and 7 are appended behind 4, the last child of 3.
  EXPECT_EQ(pages(tree), before);
  EXPECT_TRUE(is_detached(tree, 5));
  EXPECT_FALSE(is_detached(tree, 6));
  EXPECT_TREE_OK(tree);
  // A branch without children goes like a page.
  ASSERT_EQ(ZoTreeNodeDelete(tree, 9, 1), 1);
  EXPECT_EQ(ZoTreeNodeExtract(tree, 8), 0);
  EXPECT_EQ(shape(tree), "1(2(3(4 6 7)))");
  EXPECT_TREE_OK(tree);
}

TEST_F(EditRemove, ExtractRefusalsChangeNothing) {
  build_tree(tree, "3(2(1 1(0)) 2(1(0)))"); // 1 2(3 4(5)) 6(7(8))
  std::string before = shape(tree);
  EXPECT_EQ(ZoTreeNodeExtract(tree, 1), ZOTREE_E_PATH); // the root
  // Node 3 has no children to hand over, yet it is still refused.
  EXPECT_EQ(ZoTreeNodeExtract(tree, 3), ZOTREE_E_PATH); // a first child
  EXPECT_EQ(ZoTreeNodeExtract(tree, 4), ZOTREE_E_PATH); // previous peer 3 has no children
  EXPECT_EQ(ZoTreeNodeExtract(tree, 0), ZOTREE_E_PARAM);
  EXPECT_EQ(shape(tree), before);
  EXPECT_TREE_OK(tree);
}

TEST(EditRemoveFaults, ExtractWhoseMoveFailsChangesNothing) {
  // Each round builds a fresh tree and fails allocation n of the extract, until n passes the last
  // one and the fault no longer fires.
  for (uint32_t n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    ZoTree *t = nullptr;
    ASSERT_EQ(ZoTreeNew(&t), 0);
    build_tree(t, "3(2(1(0) 1(0 0)))"); // 1 2(3(4) 5(6 7)); 3's list must grow
    fault_arm(n);
    int32_t status = ZoTreeNodeExtract(t, 5);
    bool fired = fault_fired();
    fault_disarm();
    EXPECT_EQ(check_tree(t), "");
    if (!fired) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(shape(t), "1(2(3(4 6 7)))");
      EXPECT_GT(n, 1u); // the scratch array at least
      ZoTreeDone(t);
      break;
    }
    // Every fault that fires must be reported; none may be absorbed as a success.
    EXPECT_EQ(status, ZOTREE_E_NOMEM);
    EXPECT_EQ(shape(t), "1(2(3(4) 5(6 7)))");
    ZoTreeDone(t);
  }
}

// ---- DelIfBarren ----

TEST_F(EditRemove, BarrenChainStopsAtTheFirstAncestorWithChildren) {
  build_tree(tree, "3(2(1(0)) 2(1))"); // 1 2(3(4)) 5(6)
  watch_frees();
  // Removing 6 empties 5, which goes next; the root still has 2, so the chain ends there.
  EXPECT_EQ(ZoTreeNodeDelIfBarren(tree, 6), 0);
  EXPECT_EQ(shape(tree), "1(2(3(4)))");
  EXPECT_EQ(freed, (std::vector<uint32_t>{6, 5}));
  EXPECT_TREE_OK(tree);
}

TEST_F(EditRemove, BarrenChainStopsAtTheRoot) {
  build_tree(tree, "3(2(1))"); // 1 2(3)
  EXPECT_EQ(ZoTreeNodeDelIfBarren(tree, 3), 0);
  // The root stays even though it is now a branch without children.
  EXPECT_EQ(shape(tree), "1");
  EXPECT_TRUE(is_detached(tree, 2));
  EXPECT_TRUE(is_detached(tree, 3));
  EXPECT_TREE_OK(tree);
}

TEST_F(EditRemove, BarrenRefusalsChangeNothing) {
  build_tree(tree, "2(1(0) 1)"); // 1 2(3) 4
  EXPECT_EQ(ZoTreeNodeDelIfBarren(tree, 1), ZOTREE_E_PATH);
  EXPECT_EQ(ZoTreeNodeDelIfBarren(tree, 3), ZOTREE_E_NODELETE); // a page
  EXPECT_EQ(ZoTreeNodeDelIfBarren(tree, 2), ZOTREE_E_NODELETE); // has a child
  EXPECT_EQ(ZoTreeNodeDelIfBarren(tree, 0), ZOTREE_E_PARAM);
  EXPECT_EQ(shape(tree), "1(2(3) 4)");
  // Node 4 is a branch without children, so it goes; the root keeps child 2 and the chain ends
  // after one node.
  EXPECT_EQ(ZoTreeNodeDelIfBarren(tree, 4), 0);
  EXPECT_EQ(shape(tree), "1(2(3))");
  EXPECT_TREE_OK(tree);
}

} // namespace
