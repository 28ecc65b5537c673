// The test support itself: the builder gives the outline's shape with exact
// counts, and the checker names the faults of damaged records.
#include <gtest/gtest.h>

#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"

namespace {

class TreeFixture : public TreeTest {};

TEST_F(TreeFixture, BuildsOutlineInPreorder) {
  std::vector<uint32_t> nodes = build_tree(tree, "3(2(1(0 0) 1) 2(1(0)))");
  EXPECT_EQ(nodes, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(shape(tree), "1(2(3(4 5) 6) 7(8(9)))");
  EXPECT_EQ(preorder_model(tree), nodes);
  EXPECT_EQ(preorder_model(tree, 7), (std::vector<uint32_t>{7, 8, 9}));
  EXPECT_TREE_OK(tree);
  uint32_t next = make_node(tree, 1);
  EXPECT_EQ(next, 10u);
  uint32_t drawn = 0;
  ASSERT_EQ(ZoTreeNodeNew(tree, 0, &drawn), 0);
  EXPECT_GT(drawn, next);
}

TEST_F(TreeFixture, CheckerNamesFaults) {
  build_tree(tree, "2(1(0 0) 1(0))");
  // nodes: 1, 2(3 4), 5(6)
  poke(3, [](uint8_t *r) { rec_set_parent(r, 5); });
  poke(6, [](uint8_t *r) { rec_set_detached(r, true); });
  poke(1, [](uint8_t *r) { br_set_level_count(r, 0, 7); });
  std::string report = check_tree(tree);
  EXPECT_NE(report.find("node 2 slot 0 (node 3): parent index is 5"), std::string::npos) << report;
  EXPECT_NE(report.find("node 5 slot 0 (node 6): detached flag set"), std::string::npos) << report;
  EXPECT_NE(report.find("node 1: levelCount[0] is 7, real 3"), std::string::npos) << report;
}

TEST_F(TreeFixture, CheckerJudgesCachedValuesBelowMarks) {
  build_tree(tree, "2(1(0 0) 1(0) 1(0 0 0))");
  uint32_t pos = 0;
  ASSERT_EQ(ZoTreeNodeCount(tree, 10, 2, &pos), 0); // refreshes every lead-in of level 0
  EXPECT_EQ(pos, 5u);
  EXPECT_TREE_OK(tree);
  // nodes: 1, 2(3 4), 5(6), 7(8 9 10)
  poke(7, [](uint8_t *r) { br_set_lead_in(r, 0, 2); }); // real lead-in 3
  poke(5, [](uint8_t *r) { rec_set_slot_hint(r, 0); });
  std::string report = check_tree(tree);
  EXPECT_NE(report.find("node 1 slot 2 (node 7), below validUpTo[0] = 3: leadIn[0] 2, expected 3"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("node 1 slot 1 (node 5), below validUpTo[1] = 3: slotHint 0"), std::string::npos)
      << report;
}

TEST_F(TreeFixture, CheckerEndsOnCyclesAndBadLists) {
  build_tree(tree, "2(1(0) 1)");
  // nodes: 1, 2(3), 4. Make 4 list the root and 2, and claim a huge count.
  poke(4, [](uint8_t *r) {
    br_set_child(r, 0, 2);
    br_set_child_count(r, 1000000);
  });
  poke(1, [](uint8_t *r) { br_set_child(r, 0, 1); });
  std::string report = check_tree(tree);
  EXPECT_NE(report.find("listed more than once or in a cycle"), std::string::npos) << report;
  EXPECT_NE(report.find("childCount 1000000 > childCapacity"), std::string::npos) << report;
  // The root's entry for itself is marked and not followed; 4's list is
  // read only as far as its record holds entries.
  EXPECT_EQ(shape(tree), "1(1! 4(2(3)))");
  EXPECT_EQ(preorder_model(tree), (std::vector<uint32_t>{1, 4, 2, 3}));
}

} // namespace
