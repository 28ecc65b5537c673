// Node flags and info: the mask that picks the view's byte or the record's,
// set, toggle and test, GetInfo and GetLevel with their refusals, and
// FlagChildren down to a level, also on a damaged child list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "store/node_access.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"

namespace {

void set_record_flags(ZoTree *tree, uint32_t node, uint8_t flags) {
  uint8_t *record = nullptr;
  ASSERT_EQ(node_pin(tree, node, &record), 0);
  rec_set_flags(record, flags);
  node_release(tree, node);
}

// A tree "3(2(1(0 0) 1) 2(1(0)))" with a view byte for every node.
class FlagsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    nodes = build_tree(tree, "3(2(1(0 0) 1) 2(1(0)))");
    bytes.assign(nodes.size() + 1, 0);
    view.nodeFlags = bytes.data();
    view.nodeFlagCount = uint32_t(bytes.size());
    view.pagesPerRow = 1;
  }
  void TearDown() override {
    EXPECT_TRUE(no_pins(tree));
    EXPECT_TREE_OK(tree);
    ZoTreeDone(tree);
  }

  ZoTree *tree = nullptr;
  std::vector<uint32_t> nodes; // pre-order: 1 root, 2 level 2, 3 level 1, 4 5 pages, 6, 7, 8, 9
  std::vector<uint8_t> bytes;
  ZoTreeView view{};
};

TEST_F(FlagsTest, MaskSelectsViewByteOrRecordByte) {
  struct Case {
    uint32_t mask;
    bool withView;
    uint8_t recordAfter;
    uint8_t viewAfter;
  } cases[] = {
      {0x01, false, 0x00, 0x00}, // view's byte, but no view: nothing happens
      {0x01, true, 0x00, 0x01},  {0x0F, true, 0x00, 0x0F},
      {0x10, false, 0x10, 0x00}, {0x11, true, 0x11, 0x00}, // the whole mask goes to the record
      {0x180, true, 0x80, 0x00},                           // only the low 8 bits count
      {0x101, true, 0x00, 0x01},
  };
  const uint32_t page = nodes[3];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mask);
    set_record_flags(tree, page, 0);
    bytes[page] = 0;
    const ZoTreeView *v = c.withView ? &view : nullptr;
    EXPECT_EQ(ZoTreeSetFlag(tree, v, page, c.mask, 1), 0);
    EXPECT_EQ(record_flags(tree, page), c.recordAfter);
    EXPECT_EQ(bytes[page], c.viewAfter);
    EXPECT_EQ(ZoTreeTestFlag(tree, v, page, c.mask), (c.recordAfter | c.viewAfter) ? 1 : 0);
    EXPECT_EQ(ZoTreeSetFlag(tree, v, page, c.mask, 0), 0);
    EXPECT_EQ(record_flags(tree, page), 0);
    EXPECT_EQ(bytes[page], 0);
    EXPECT_EQ(ZoTreeTestFlag(tree, v, page, c.mask), 0);
  }
}

TEST_F(FlagsTest, ToggleFlipsOnlyTheMaskedBits) {
  const uint32_t node = nodes[2];
  bytes[node] = 0x05;
  EXPECT_EQ(ZoTreeToggleFlag(tree, &view, node, 0x03), 0);
  EXPECT_EQ(bytes[node], 0x06);
  EXPECT_EQ(ZoTreeToggleFlag(tree, &view, node, 0x03), 0);
  EXPECT_EQ(bytes[node], 0x05);

  set_record_flags(tree, node, 0x41);
  EXPECT_EQ(ZoTreeToggleFlag(tree, &view, node, 0xC0), 0);
  EXPECT_EQ(record_flags(tree, node), 0x81);
  EXPECT_EQ(bytes[node], 0x05);
  EXPECT_EQ(ZoTreeToggleFlag(tree, nullptr, node, 0x01), 0); // no view: nothing
  EXPECT_EQ(record_flags(tree, node), 0x81);
}

TEST_F(FlagsTest, TestFlagAnswersOneWhenAnyMaskBitIsSet) {
  const uint32_t node = nodes[1];
  bytes[node] = 0x04;
  EXPECT_EQ(ZoTreeTestFlag(tree, &view, node, 0x04), 1);
  EXPECT_EQ(ZoTreeTestFlag(tree, &view, node, 0x06), 1);
  EXPECT_EQ(ZoTreeTestFlag(tree, &view, node, 0x03), 0);
  set_record_flags(tree, node, 0x40);
  EXPECT_EQ(ZoTreeTestFlag(tree, &view, node, 0xC0), 1);
  EXPECT_EQ(ZoTreeTestFlag(tree, &view, node, 0x84), 0); // the record, not the view
}

TEST_F(FlagsTest, ViewByteExistsOnlyBelowNodeFlagCount) {
  const uint32_t node = nodes[4];
  view.nodeFlagCount = node; // the node's byte lies just past the count
  bytes[node] = 0x01;
  EXPECT_EQ(ZoTreeTestFlag(tree, &view, node, 0x01), 0);
  EXPECT_EQ(ZoTreeSetFlag(tree, &view, node, 0x02, 1), 0);
  EXPECT_EQ(ZoTreeToggleFlag(tree, &view, node, 0x01), 0);
  EXPECT_EQ(bytes[node], 0x01);
  // A view with a count but no array has no bytes either.
  ZoTreeView noArray{};
  noArray.nodeFlagCount = 100;
  EXPECT_EQ(ZoTreeSetFlag(tree, &noArray, node, 0x01, 1), 0);
  EXPECT_EQ(ZoTreeTestFlag(tree, &noArray, node, 0x01), 0);
}

TEST_F(FlagsTest, ViewByteNeedsNoRecordButRecordByteDoes) {
  std::vector<uint8_t> big(1000, 0);
  ZoTreeView wide{};
  wide.nodeFlags = big.data();
  wide.nodeFlagCount = uint32_t(big.size());
  const uint32_t missing = 900; // no record
  EXPECT_EQ(ZoTreeSetFlag(tree, &wide, missing, 0x01, 1), 0);
  EXPECT_EQ(big[missing], 0x01);
  EXPECT_EQ(ZoTreeTestFlag(tree, &wide, missing, 0x01), 1);
  EXPECT_EQ(ZoTreeTestFlag(tree, &wide, 0, 0x01), 0);

  for (uint32_t bad : {0u, missing}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ZoTreeSetFlag(tree, &wide, bad, 0x10, 1), ZOTREE_E_PARAM);
    EXPECT_EQ(ZoTreeToggleFlag(tree, &wide, bad, 0x10), ZOTREE_E_PARAM);
    EXPECT_EQ(ZoTreeTestFlag(tree, &wide, bad, 0x10), ZOTREE_E_PARAM);
  }
  EXPECT_EQ(ZoTreeSetFlag(nullptr, nullptr, 2, 0x10, 1), ZOTREE_E_PARAM);
}

TEST_F(FlagsTest, RecordFlagsLeaveTheDetachedBitAloneUnlessMasked) {
  const uint32_t placed = nodes[3];
  EXPECT_EQ(ZoTreeSetFlag(tree, &view, placed, 0x10, 1), 0);
  EXPECT_EQ(ZoTreeSetFlag(tree, &view, placed, 0xDF, 0), 0);
  EXPECT_EQ(record_flags(tree, placed), 0x00);

  // A node out of every child list, as a take or a free leaves it.
  const uint32_t loose = make_node(tree, 0);
  set_record_flags(tree, loose, kFlagDetached);
  EXPECT_EQ(ZoTreeSetFlag(tree, &view, loose, 0xDF, 0), 0);
  EXPECT_EQ(ZoTreeToggleFlag(tree, &view, loose, 0x10), 0);
  EXPECT_EQ(record_flags(tree, loose), 0x30);
  EXPECT_EQ(ZoTreeSetFlag(tree, &view, loose, 0x30, 0), 0);
  EXPECT_EQ(record_flags(tree, loose), 0x00);
}

TEST_F(FlagsTest, GetInfoDescribesPagesAndBranches) {
  const uint32_t branch = nodes[2]; // level 1, two pages
  const uint32_t page = nodes[4];   // second page of that branch
  set_record_flags(tree, page, 0x10);
  bytes[page] = 0x01;
  ZoTreeNodeInfo info{};
  ASSERT_EQ(ZoTreeGetInfo(tree, &view, page, &info, sizeof info), 0);
  EXPECT_EQ(info.level, 0);
  EXPECT_EQ(info.flags, 0x11);
  EXPECT_EQ(info.childCount, 0u);
  uint8_t *record = nullptr;
  ASSERT_EQ(node_pin(tree, page, &record), 0);
  EXPECT_EQ(info.slot, rec_slot_hint(record)); // as stored, not refreshed
  node_release(tree, page);

  ASSERT_EQ(ZoTreeGetInfo(tree, nullptr, page, &info, 0), 0);
  EXPECT_EQ(info.flags, 0x10);

  bytes[branch] = 0x01;
  ASSERT_EQ(ZoTreeGetInfo(tree, &view, branch, &info, sizeof info), 0);
  EXPECT_EQ(info.level, 1);
  EXPECT_EQ(info.flags, 0x01);
  EXPECT_EQ(info.childCount, 2u);
  EXPECT_EQ(info.slot, 0u);
}

TEST_F(FlagsTest, InfoAndLevelFailuresLeaveResultsAlone) {
  ZoTreeNodeInfo info{};
  std::memset(&info, 0xAB, sizeof info);
  uint8_t level = 0xAB;
  for (uint32_t bad : {0u, 777u}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ZoTreeGetInfo(tree, &view, bad, &info, sizeof info), ZOTREE_E_PARAM);
    EXPECT_EQ(info.level, 0xAB);
    EXPECT_EQ(info.childCount, 0xABABABABu);
    EXPECT_EQ(ZoTreeGetLevel(tree, bad, &level), ZOTREE_E_PARAM);
    EXPECT_EQ(level, 0xAB);
  }
  EXPECT_EQ(ZoTreeGetInfo(tree, &view, nodes[1], nullptr, 0), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeGetLevel(tree, nodes[1], nullptr), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeGetLevel(tree, nodes[1], &level), 0);
  EXPECT_EQ(level, 2);
}

// Levels of the fixture's nodes, in pre-order, from its outline.
const uint8_t kLevels[] = {3, 2, 1, 0, 0, 1, 2, 1, 0};

TEST_F(FlagsTest, FlagChildrenReachesDownToTheGivenLevel) {
  // From the level-2 branch nodes[1], whose sub-tree is nodes[2..5].
  for (uint32_t level = 0; level <= 4; ++level) {
    for (uint32_t mask : {0x02u, 0x40u}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " mask " << mask);
      std::fill(bytes.begin(), bytes.end(), 0);
      for (uint32_t n : nodes) set_record_flags(tree, n, 0);
      ASSERT_EQ(ZoTreeFlagChildren(tree, &view, nodes[1], mask, 1, level), 0);
      for (size_t i = 0; i < nodes.size(); ++i) {
        bool below = i >= 2 && i <= 5;
        bool expected = below && kLevels[i] >= level;
        EXPECT_EQ(ZoTreeTestFlag(tree, &view, nodes[i], mask), expected ? 1 : 0) << "node " << nodes[i];
      }
      // Clearing takes back exactly what was set.
      ASSERT_EQ(ZoTreeFlagChildren(tree, &view, nodes[1], mask, 0, level), 0);
      for (uint32_t n : nodes) EXPECT_EQ(ZoTreeTestFlag(tree, &view, n, mask), 0) << "node " << n;
    }
  }
}

TEST_F(FlagsTest, FlagChildrenFromTheRootCoversTheWholeTree) {
  ASSERT_EQ(ZoTreeFlagChildren(tree, &view, 1, 0x01, 1, 0), 0);
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(bytes[nodes[i]], i == 0 ? 0 : 1) << nodes[i];
  // A page, or an empty branch, has nothing to flag.
  const uint32_t empty = nodes[5];
  EXPECT_EQ(ZoTreeFlagChildren(tree, &view, empty, 0x02, 1, 0), 0);
  EXPECT_EQ(ZoTreeFlagChildren(tree, &view, nodes[3], 0x02, 1, 0), 0);
  EXPECT_EQ(bytes[empty], 1);
  EXPECT_EQ(ZoTreeFlagChildren(tree, &view, 0, 0x02, 1, 0), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeFlagChildren(tree, &view, 777, 0x02, 1, 0), ZOTREE_E_PARAM);
}

// Writes other into slot of branch's child list, damaging the tree.
void overwrite_child(ZoTree *tree, uint32_t branch, uint32_t slot, uint32_t other) {
  uint8_t *record = nullptr;
  ASSERT_EQ(node_pin(tree, branch, &record), 0);
  br_set_child(record, slot, other);
  node_release(tree, branch);
}

TEST(FlagChildrenDamaged, ChildNotOneLevelBelowStopsTheWalk) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  std::vector<uint32_t> nodes = build_tree(tree, "2(1(0) 1(0))");
  // The first level-1 branch lists the root as its child: without the level
  // rule the walk would recurse forever.
  overwrite_child(tree, nodes[1], 0, 1);
  EXPECT_EQ(ZoTreeFlagChildren(tree, nullptr, 1, 0x10, 1, 0), ZOTREE_E_STALE);
  EXPECT_TRUE(no_pins(tree));
  ZoTreeDone(tree);

  ASSERT_EQ(ZoTreeNew(&tree), 0);
  nodes = build_tree(tree, "2(1(0) 1(0))");
  // The root lists a page among its level-1 children.
  overwrite_child(tree, 1, 1, nodes[2]);
  EXPECT_EQ(ZoTreeFlagChildren(tree, nullptr, 1, 0x10, 1, 0), ZOTREE_E_STALE);
  EXPECT_TRUE(no_pins(tree));
  ZoTreeDone(tree);
}

} // namespace
