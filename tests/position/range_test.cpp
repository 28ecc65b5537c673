// Range positions: the worked example of four children in [0, 100], rows of
// pages sharing a value, the round trip between nodes and positions over
// several trees and views, narrow ranges whose step is 0, positions outside
// the range, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/node_access.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"
#include "support/view_model.h"
#include "wvtreen.h"

namespace {

uint32_t slot_of(const Model &m, uint32_t n) {
  const std::vector<uint32_t> &peers = m.children.at(m.parent.at(n));
  for (uint32_t k = 0; k < peers.size(); ++k)
    if (peers[k] == n) return k;
  ADD_FAILURE() << "node " << n << " missing from its parent";
  return 0;
}

// Where the descent from top toward n stops: the first shown branch on the
// way down (top included) that is collapsed or has no byte, else n itself,
// and for a page the first page of its row.
uint32_t expected_node(const ZoTreeView &v, const Model &m, uint32_t top, uint32_t n) {
  std::vector<uint32_t> way; // n up to top
  for (uint32_t a = n; a != top; a = m.parent.at(a)) way.push_back(a);
  way.push_back(top);
  for (size_t i = way.size(); i-- > 1;) {
    uint32_t a = way[i];
    bool expanded = a < v.nodeFlagCount && (v.nodeFlags[a] & 1);
    if (shown(v, m.level.at(a)) && !expanded) return a;
  }
  if (m.level.at(n) != 0 || n == top) return n;
  uint32_t w = v.pagesPerRow;
  return m.children.at(m.parent.at(n))[slot_of(m, n) / w * w];
}

class Range : public TreeTest {
protected:
  // The range position of node, or the failure's status as a negative.
  int64_t pos(const TestView &v, uint32_t node, uint32_t low, uint32_t high, uint32_t top = 1) {
    uint32_t out = 0xDEAD;
    int32_t status = ZoTreePosFromNodeEx(tree, top, v.get(), node, low, high, &out);
    return status < 0 ? status : int64_t(out);
  }
  // The node at position, or the failure's status as a negative (then the
  // result must have been cleared).
  int64_t at(const TestView &v, uint32_t position, uint32_t low, uint32_t high, uint32_t top = 1) {
    uint32_t out = 0xDEAD;
    int32_t status = ZoTreeNodeFromPosEx(tree, top, v.get(), low, high, position, &out);
    if (status >= 0) return int64_t(out);
    EXPECT_EQ(out, 0u);
    return status;
  }
};

// ---- The worked example ----

// 1: root(2); 2: B1 pages 3 4; 5: B2 pages 6 7 8; 9: B3 page 10; 11: B4
// pages 12 13.
constexpr char kFourChildren[] = "2(1(0 0) 1(0 0 0) 1(0) 1(0 0))";

TEST_F(Range, FourChildrenOfAHundred) {
  build_tree(tree, kFourChildren);
  TestView v(0b111, 1, 16);
  EXPECT_EQ(pos(v, 1, 0, 100), 0);
  EXPECT_EQ(pos(v, 2, 0, 100), 1);
  EXPECT_EQ(pos(v, 5, 0, 100), 25);
  EXPECT_EQ(pos(v, 9, 0, 100), 49);
  EXPECT_EQ(pos(v, 11, 0, 100), 73);
  // B2 is [25, 48]: its pages take 26 + k * 7.
  EXPECT_EQ(pos(v, 6, 0, 100), 26);
  EXPECT_EQ(pos(v, 8, 0, 100), 40);
  // B4, the last child, ends at 100: its pages take 74 + k * 13.
  EXPECT_EQ(pos(v, 13, 0, 100), 87);

  EXPECT_EQ(at(v, 0, 0, 100), 1);
  EXPECT_EQ(at(v, 25, 0, 100), 5);
  EXPECT_EQ(at(v, 30, 0, 100), 6);
  EXPECT_EQ(at(v, 40, 0, 100), 8);
  v.flags[5] = 0; // B2 collapsed: it answers for its whole range
  EXPECT_EQ(at(v, 30, 0, 100), 5);
  EXPECT_EQ(at(v, 48, 0, 100), 5);
  EXPECT_EQ(at(v, 49, 0, 100), 9);

  uint32_t out = 0;
  EXPECT_EQ(ZoTreeNodeFromPos(tree, v.get(), 0, 100, 30, &out), 0);
  EXPECT_EQ(out, 5u);
  EXPECT_EQ(ZoTreePosFromNode(tree, v.get(), 11, 0, 100, &out), 0);
  EXPECT_EQ(out, 73u);
  EXPECT_EQ(ZoTreePosFromNode(tree, v.get(), 11, 0, 100, nullptr), 0);
  EXPECT_EQ(pinned_nodes(tree, read_model(tree).order), "");
}

// A child's range ends one below where its next peer's begins, and the end
// sets the step of the child's own children: here B1's [1, 49] gives its
// two pages a step of (49 - 2) / 2 = 23, where [1, 50] would give 24.
// 1: root(2); 2: B1 pages 3 4; 5: B2 page 6.
TEST_F(Range, AChildsRangeEndSetsItsPagesStep) {
  build_tree(tree, "2(1(0 0) 1(0))");
  TestView v(0b111, 1, 16);
  const struct { uint32_t node, position; } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 25}, {5, 50}, {6, 51}};
  for (const auto &c : cases) {
    EXPECT_EQ(pos(v, c.node, 0, 100), c.position) << "node " << c.node;
    EXPECT_EQ(at(v, c.position, 0, 100), c.node) << "position " << c.position;
  }
  EXPECT_EQ(at(v, 24, 0, 100), 3); // one below page 4's value
  EXPECT_EQ(at(v, 49, 0, 100), 4); // B1's last value
}

// The top node takes low when shown and low - 1 when hidden; above high, or
// below low (which wraps), the descent follows the last child all the way.
TEST_F(Range, TopNodeAndOutOfRangePositions) {
  build_tree(tree, kFourChildren);
  TestView all(0b111, 1, 16);
  TestView rootHidden(0b011, 1, 16);
  EXPECT_EQ(pos(all, 1, 10, 110), 10);
  EXPECT_EQ(pos(rootHidden, 1, 10, 110), 9);
  EXPECT_EQ(pos(rootHidden, 1, 0, 110), 0xFFFFFFFF);
  EXPECT_EQ(pos(all, 5, 10, 110, 5), 10);
  EXPECT_EQ(at(all, 200, 10, 110), 13);
  EXPECT_EQ(at(all, 5, 10, 110), 13);
  EXPECT_EQ(at(all, 0xFFFFFFFF, 0, 100), 13);
}

// With four pages to a row, a row's pages share one position and the
// position gives the row's first page.
TEST_F(Range, PagesShareTheirRowsValue) {
  // 1: root(1) with pages 2..11.
  build_tree(tree, "1(0 0 0 0 0 0 0 0 0 0)");
  TestView v(0b11, 4, 16);
  // Base 1, q = 999 / 10 = 99: rows start at slots 0, 4 and 8.
  for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(pos(v, k + 2, 0, 1000), 1 + k / 4 * 4 * 99) << k;
  EXPECT_EQ(at(v, 1, 0, 1000), 2);
  EXPECT_EQ(at(v, 1 + 99 * 6, 0, 1000), 6); // slot 6 stands in the row of slot 4
  EXPECT_EQ(at(v, 1 + 4 * 99, 0, 1000), 6);
  EXPECT_EQ(at(v, 1000, 0, 1000), 10);
}

// ---- Round trip ----

// For every node of a shown level, the position of the node gives the node
// back (a page: its row's first page) unless a shown ancestor on the way
// down is collapsed or has no byte, which then answers for it.
TEST_F(Range, RoundTripOverWideRanges) {
  const char *outlines[] = {
      "4(3(2(1(0 0 0) 1 1(0 0 0 0 0)) 2(1(0) 1(0 0 0 0 0 0 0)) 2) 3(2(1(0 0 0 0))) 3)",
      "2(1(0 0 0 0 0 0 0 0 0 0) 1 1(0 0 0 0 0))",
  };
  struct Span {
    uint32_t low, high;
  };
  const Span spans[] = {{0, 0xFFFFFFFF}, {1000, 2000000}, {0x80000000, 0x80100000}};
  for (const char *outline : outlines) {
    SCOPED_TRACE(outline);
    ZoTreeDone(tree);
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    build_tree(tree, outline);
    Model m = read_model(tree);
    uint32_t nodes = uint32_t(m.order.size()) + 1;
    std::vector<uint32_t> tops;
    for (uint32_t n : m.order)
      if (m.level.at(n) != 0) tops.push_back(n);
    for (uint32_t levels = 0; levels < 32; ++levels) {
      for (uint16_t width : {uint16_t(1), uint16_t(3)}) {
        for (int pattern = 0; pattern < 2; ++pattern) {
          // Pattern 1: every third branch collapsed, and no bytes for the
          // upper half of the indices.
          TestView v(levels, width, pattern ? nodes / 2 : nodes);
          if (pattern)
            for (uint32_t n = 0; n < v.flags.size(); n += 3) v.flags[n] = 0;
          for (uint32_t top : tops) {
            std::vector<uint32_t> below;
            for (uint32_t n : m.order) {
              uint32_t a = n;
              while (a != top && a != 0) a = m.parent.at(a);
              if (a == top && shown(v.view, m.level.at(n))) below.push_back(n);
            }
            for (const Span &s : spans) {
              for (uint32_t n : below) {
                SCOPED_TRACE("levels " + std::to_string(levels) + " width " + std::to_string(width) +
                             " pattern " + std::to_string(pattern) + " top " + std::to_string(top) + " low " +
                             std::to_string(s.low) + " node " + std::to_string(n));
                int64_t p = pos(v, n, s.low, s.high, top);
                ASSERT_GE(p, 0);
                EXPECT_EQ(at(v, uint32_t(p), s.low, s.high, top), expected_node(v.view, m, top, n));
              }
              if (HasFailure()) return;
            }
          }
        }
      }
    }
    EXPECT_EQ(pinned_nodes(tree, m.order), "");
  }
}

// ---- Narrow ranges ----

// A range narrower than the children gives them a step of 0: they all share
// one position, values below them wrap, and the descent steps by 1 instead.
TEST_F(Range, StepOfZero) {
  build_tree(tree, kFourChildren);
  TestView v(0b111, 1, 16);
  for (uint32_t child : {2u, 5u, 9u, 11u}) EXPECT_EQ(pos(v, child, 0, 2), 1) << child;
  // B1 gets [1, 0]; its second page's step is (0 - 2) / 2 = 0x7FFFFFFF.
  EXPECT_EQ(pos(v, 4, 0, 2), 0x80000001);
  EXPECT_EQ(at(v, 0, 0, 2), 1);
  EXPECT_EQ(at(v, 1, 0, 2), 2);
  EXPECT_EQ(at(v, 2, 0, 2), 5);
  EXPECT_EQ(at(v, 3, 0, 2), 9);
  EXPECT_EQ(at(v, 4, 0, 2), 11);
}

// ---- What the descent never returns, and where it fails ----

TEST_F(Range, HiddenPagesAndBranchesEndTheDescent) {
  build_tree(tree, kFourChildren);
  TestView noPages(0b110, 1, 16);
  for (uint32_t p = 0; p <= 120; ++p) {
    int64_t n = at(noPages, p, 0, 100);
    ASSERT_TRUE(n == 1 || n == 2 || n == 5 || n == 9 || n == 11) << p << " gave " << n;
  }
  // Top a hidden page, or a hidden branch without children.
  uint32_t empty = make_node(tree, 1);
  TestView pagesOnly(0b001, 1, 32);
  EXPECT_EQ(at(noPages, 3, 0, 100, 3), ZOTREE_E_PATH);
  EXPECT_EQ(at(pagesOnly, 3, 0, 100, empty), ZOTREE_E_PATH);
  // Shown, the same nodes are their own answer.
  EXPECT_EQ(at(pagesOnly, 50, 0, 100, 3), 3);
  EXPECT_EQ(at(noPages, 50, 0, 100, empty), empty);
  // A shown branch without a byte in nodeFlags stops the descent.
  TestView fewBytes(0b111, 1, 3);
  EXPECT_EQ(at(fewBytes, 30, 0, 100), 5);
  EXPECT_EQ(at(fewBytes, 2, 0, 100), 3);
}

// ---- Refusals and broken links ----

TEST_F(Range, UnusableViewsAndResults) {
  build_tree(tree, kFourChildren);
  TestView noWidth(0b111, 0, 16);
  TestView good(0b111, 1, 16);
  uint32_t out = 99;
  testing::internal::CaptureStderr();
  // Checked before the node, which would show the bad-node message.
  EXPECT_EQ(ZoTreePosFromNodeEx(tree, 1, nullptr, 999, 0, 100, &out), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreePosFromNode(tree, noWidth.get(), 999, 0, 100, &out), ZOTREE_E_PARAM);
  EXPECT_EQ(out, 99u); // left alone on failure
  EXPECT_EQ(ZoTreeNodeFromPosEx(tree, 999, nullptr, 0, 100, 5, &out), ZOTREE_E_PARAM);
  EXPECT_EQ(out, 0u);
  out = 99;
  EXPECT_EQ(ZoTreeNodeFromPos(tree, noWidth.get(), 0, 100, 5, &out), ZOTREE_E_PARAM);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ZoTreeNodeFromPos(tree, good.get(), 0, 100, 5, nullptr), ZOTREE_E_PARAM);

  // A node outside the top node's sub-tree climbs past the root.
  out = 99;
  EXPECT_EQ(ZoTreePosFromNodeEx(tree, 2, good.get(), 6, 0, 100, &out), ZOTREE_E_PARAM);
  EXPECT_EQ(out, 99u);
  // A top node without a record fails in both directions.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ZoTreePosFromNodeEx(tree, 999, good.get(), 999, 0, 100, &out), ZOTREE_E_PARAM);
  EXPECT_EQ(at(good, 5, 0, 100, 999), ZOTREE_E_PARAM);
  testing::internal::GetCapturedStderr();
}

// levelShown has eight bytes; a node of level 8 or deeper is never shown.
TEST_F(Range, LevelsAboveSevenAreHidden) {
  // 1: root(8); 2: level 7; ...; 8: level 1; 9, 10: pages.
  build_tree(tree, "8(7(6(5(4(3(2(1(0 0))))))))");
  PaddedView padded = padded_view();
  uint32_t out = 0;
  EXPECT_EQ(ZoTreePosFromNode(tree, &padded.view, 1, 10, 100, &out), 0);
  EXPECT_EQ(out, 9u);
  EXPECT_EQ(ZoTreePosFromNode(tree, &padded.view, 2, 10, 100, &out), 0);
  EXPECT_EQ(out, 10u); // the root's range is not shortened by a row of its own
  // Level 7, shown, has no byte: it answers for the whole range.
  EXPECT_EQ(ZoTreeNodeFromPos(tree, &padded.view, 10, 100, 50, &out), 0);
  EXPECT_EQ(out, 2u);
}

// A parent that is not one level above its child, or does not list it,
// fails with the position index's status and nothing left pinned.
TEST_F(Range, BrokenParentLinks) {
  build_tree(tree, kFourChildren);
  TestView v(0b111, 1, 16);
  uint32_t stray = make_node(tree, 0);
  uint8_t *r = nullptr;
  ASSERT_EQ(node_pin_quiet(tree, stray, &r), 0);
  rec_set_parent(r, 1); // a page under the level-2 root
  node_release(tree, stray);
  EXPECT_EQ(pos(v, stray, 0, 100), ZOTREE_E_STALE);
  ASSERT_EQ(node_pin_quiet(tree, stray, &r), 0);
  rec_set_parent(r, 2); // one level up, but not in its child list
  node_release(tree, stray);
  EXPECT_EQ(pos(v, stray, 0, 100), ZOTREE_E_STALE);
  EXPECT_EQ(pinned_nodes(tree, read_model(tree).order), "");
}

} // namespace
