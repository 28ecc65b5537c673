// Row and column steps: the worked example of a group of ten pages, every
// row of several trees and views walked forward and back against a layout
// computed here from the display rules, columns across hidden boundaries,
// and the refusals of unusable views.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "store/node_access.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"
#include "support/view_model.h"
#include "wvtreen.h"

namespace {

class Rows : public TreeTest {
protected:
  using Step = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, const ZoTreeView *, uint32_t, uint32_t *);

  // Runs step and gives "status:node", so failures show both at once.
  std::string run(Step step, uint32_t top, const TestView &v, uint32_t node) {
    uint32_t out = 12345;
    int32_t status = step(tree, top, v.get(), node, &out);
    return std::to_string(status) + ":" + std::to_string(out);
  }
  static std::string ok(uint32_t n) { return "0:" + std::to_string(n); }
  static std::string path() { return std::to_string(ZOTREE_E_PATH) + ":0"; }

  // Walks every row from every node the view shows, forward and back, and
  // every column step from every shown page, against the computed layout.
  void check_walks(const TestView &v, const Model &m, uint32_t top) {
    Layout lay = layout_of(v.view, m, top);
    for (uint32_t n : lay.visible) {
      if (!shown(v.view, m.level.at(n))) continue;
      SCOPED_TRACE("node " + std::to_string(n));
      if (m.level.at(n) == 0 && n == top) {
        EXPECT_EQ(run(ZoTreeNextRowEx, top, v, n), ok(0));
        EXPECT_EQ(run(ZoTreePrevRowEx, top, v, n), ok(0));
        EXPECT_EQ(run(ZoTreeNextColEx, top, v, n), path());
        EXPECT_EQ(run(ZoTreePrevColEx, top, v, n), path());
        continue;
      }
      size_t i = lay.rowIndex.at(row_of(v.view, m, lay, n));
      EXPECT_EQ(run(ZoTreeNextRowEx, top, v, n), i + 1 < lay.rows.size() ? ok(lay.rows[i + 1]) : path());
      EXPECT_EQ(run(ZoTreePrevRowEx, top, v, n), i > 0 ? ok(lay.rows[i - 1]) : path());
      if (m.level.at(n) != 0) {
        EXPECT_EQ(run(ZoTreeNextColEx, top, v, n), path());
        EXPECT_EQ(run(ZoTreePrevColEx, top, v, n), path());
        continue;
      }
      uint32_t group = lay.groupOf.at(n), number = lay.numberOf.at(n), w = v.view.pagesPerRow;
      uint32_t right = (number + 1) % w ? page_numbered(lay, group, number + 1) : 0;
      uint32_t left = number % w ? page_numbered(lay, group, number - 1) : 0;
      EXPECT_EQ(run(ZoTreeNextColEx, top, v, n), right ? ok(right) : path());
      EXPECT_EQ(run(ZoTreePrevColEx, top, v, n), left ? ok(left) : path());
    }
    EXPECT_EQ(pinned_nodes(tree, m.order), "");
  }
};

// ---- The group of ten pages ----

// Root 1 holds pages 2..11, page number k being index k + 2.
TEST_F(Rows, TenPagesInRowsOfFour) {
  build_tree(tree, "1(0 0 0 0 0 0 0 0 0 0)");
  auto page = [](uint32_t k) { return k + 2; };
  TestView v(0b11, 4, 16);
  for (uint32_t k = 0; k < 10; ++k) {
    SCOPED_TRACE("page " + std::to_string(k));
    EXPECT_EQ(run(ZoTreeNextRowEx, 1, v, page(k)), k < 8 ? ok(page((k / 4 + 1) * 4)) : path());
    EXPECT_EQ(run(ZoTreePrevRowEx, 1, v, page(k)), k < 4 ? ok(1) : ok(page((k / 4 - 1) * 4)));
  }
  uint32_t out = 7;
  EXPECT_EQ(ZoTreeNextRow(tree, v.get(), 1, &out), 0);
  EXPECT_EQ(out, page(0));
  EXPECT_EQ(ZoTreeNextRow(tree, v.get(), page(5), &out), 0);
  EXPECT_EQ(out, page(8));
  EXPECT_EQ(ZoTreePrevRow(tree, v.get(), page(9), &out), 0);
  EXPECT_EQ(out, page(4));
  EXPECT_EQ(ZoTreePrevRow(tree, v.get(), page(2), &out), 0);
  EXPECT_EQ(out, 1u);
  EXPECT_EQ(ZoTreePrevRow(tree, v.get(), 1, &out), ZOTREE_E_PATH);
  EXPECT_EQ(out, 0u);

  EXPECT_EQ(ZoTreeNextCol(tree, v.get(), page(9), &out), ZOTREE_E_PATH); // no page 10
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(ZoTreeNextCol(tree, v.get(), page(7), &out), ZOTREE_E_PATH); // end of a row
  EXPECT_EQ(ZoTreeNextCol(tree, v.get(), page(5), &out), 0);
  EXPECT_EQ(out, page(6));
  EXPECT_EQ(ZoTreePrevCol(tree, v.get(), page(4), &out), ZOTREE_E_PATH);
  EXPECT_EQ(ZoTreePrevCol(tree, v.get(), page(9), &out), 0);
  EXPECT_EQ(out, page(8));
  EXPECT_EQ(ZoTreeNextCol(tree, v.get(), 1, &out), ZOTREE_E_PATH); // a branch

  // The root hidden: the first row of pages has nothing before it.
  TestView hidden(0b01, 4, 16);
  EXPECT_EQ(run(ZoTreePrevRowEx, 1, hidden, page(2)), path());
  EXPECT_EQ(run(ZoTreeNextRowEx, 1, hidden, 1), ok(page(0)));

  // One page to a row: every page is a row, no column step moves.
  TestView single(0b11, 1, 16);
  for (uint32_t k = 0; k < 10; ++k) {
    EXPECT_EQ(run(ZoTreeNextRowEx, 1, single, page(k)), k < 9 ? ok(page(k + 1)) : path());
    EXPECT_EQ(run(ZoTreeNextColEx, 1, single, page(k)), path());
    EXPECT_EQ(run(ZoTreePrevColEx, 1, single, page(k)), path());
  }
}

// The row before a branch that follows a group of pages is the group's last
// row, named by its first page, not the page just before the branch.
// 1: root(2); 2: B1 pages 3..8; 9: B2 page 10; 11: B3 with no pages.
TEST_F(Rows, PrevRowOfABranchAfterARowOfPages) {
  build_tree(tree, "2(1(0 0 0 0 0 0) 1(0) 1)");
  const struct {
    uint16_t width;
    uint32_t node, row;
  } cases[] = {
      {4, 9, 7},   // rows 3-6, 7-8
      {3, 9, 6},   // rows 3-5, 6-8
      {5, 9, 8},   // rows 3-7, 8
      {4, 11, 10}, // B2's single page
  };
  for (const auto &c : cases) {
    TestView v(0b111, c.width, 16);
    EXPECT_EQ(run(ZoTreePrevRowEx, 1, v, c.node), ok(c.row)) << "width " << c.width << ", node " << c.node;
  }
  TestView collapsed(0b111, 4, 16);
  collapsed.collapse(2); // B1 shows no pages: the row before B2 is B1's own
  EXPECT_EQ(run(ZoTreePrevRowEx, 1, collapsed, 9), ok(2));
}

// ---- Walks against the computed layout ----

// Every combination of shown levels, two widths, and three flag patterns
// (all expanded; some shown branches collapsed; bytes for only the lower
// half of the indices, so collapsed bits above it are ignored), from the
// root and from every branch as top node.
TEST_F(Rows, EveryRowOfSeveralTreesAndViews) {
  const char *outlines[] = {
      "4(3(2(1(0 0 0) 1 1(0 0 0 0 0)) 2(1(0) 1(0 0 0 0 0 0 0)) 2) 3(2(1(0 0 0 0))) 3)",
      "2(1(0 0 0 0 0 0 0 0 0 0) 1 1(0 0 0 0 0))",
      "3(2(1 1(0 0)) 2(1(0 0 0) 1(0 0 0)))",
  };
  for (const char *outline : outlines) {
    SCOPED_TRACE(outline);
    ZoTreeDone(tree);
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    build_tree(tree, outline);
    Model m = read_model(tree);
    uint32_t nodes = uint32_t(m.order.size()) + 1;
    // Every branch, and one page, which is a sub-tree of a single row.
    std::vector<uint32_t> tops;
    bool pageTaken = false;
    for (uint32_t n : m.order) {
      bool page = m.level.at(n) == 0;
      if (page && pageTaken) continue;
      pageTaken = pageTaken || page;
      tops.push_back(n);
    }
    for (uint32_t levels = 0; levels < 32; ++levels) {
      for (uint16_t width : {uint16_t(1), uint16_t(3)}) {
        for (int pattern = 0; pattern < 3; ++pattern) {
          TestView v(levels, width, pattern == 2 ? nodes / 2 : nodes);
          if (pattern != 0)
            for (uint32_t n : m.order)
              if (m.level.at(n) != 0 && n % 3 == 0 && n < v.view.nodeFlagCount) v.collapse(n);
          for (uint32_t top : tops) {
            SCOPED_TRACE("levels " + std::to_string(levels) + " width " + std::to_string(width) +
                         " pattern " + std::to_string(pattern) + " top " + std::to_string(top));
            check_walks(v, m, top);
            if (HasFailure()) return;
          }
        }
      }
    }
  }
}

// Under a top node of level 3 with level 1 hidden and level 2 shown, the
// pages of the level-1 branches under one level-2 branch are numbered
// together, and their rows and columns run across the level-1 boundary.
TEST_F(Rows, RowsRunAcrossHiddenLevelOne) {
  // 1: root(4); 2: top(3); 3: level 2; 4: B1 with pages 5 6 7; 8: B2 with
  // pages 9 10 11.
  build_tree(tree, "4(3(2(1(0 0 0) 1(0 0 0))))");
  TestView v(0b101, 2, 16);
  EXPECT_EQ(run(ZoTreeNextRowEx, 2, v, 3), ok(5));
  EXPECT_EQ(run(ZoTreeNextRowEx, 2, v, 5), ok(7));
  EXPECT_EQ(run(ZoTreeNextColEx, 2, v, 7), ok(9)); // page 2 and page 3 share a row
  EXPECT_EQ(run(ZoTreePrevColEx, 2, v, 9), ok(7));
  EXPECT_EQ(run(ZoTreeNextRowEx, 2, v, 9), ok(10));
  EXPECT_EQ(run(ZoTreePrevRowEx, 2, v, 10), ok(7));
  EXPECT_EQ(run(ZoTreePrevRowEx, 2, v, 7), ok(5));
  EXPECT_EQ(run(ZoTreePrevRowEx, 2, v, 5), ok(3));
  // With the root as top the same pages are grouped by their parents.
  EXPECT_EQ(run(ZoTreeNextColEx, 1, v, 7), path());
  EXPECT_EQ(run(ZoTreeNextRowEx, 1, v, 7), ok(9));
}

// A row step from a hidden node walks on to the next shown row; with
// level 0 hidden no page is ever returned.
TEST_F(Rows, HiddenNodesAreWalkedThrough) {
  // 1: root(2); 2: B1 pages 3 4; 5: B2 (empty); 6: B3 page 7.
  build_tree(tree, "2(1(0 0) 1 1(0))");
  TestView branchesOnly(0b110, 1, 16);
  EXPECT_EQ(run(ZoTreeNextRowEx, 1, branchesOnly, 3), ok(5));
  EXPECT_EQ(run(ZoTreePrevRowEx, 1, branchesOnly, 7), ok(6));
  EXPECT_EQ(run(ZoTreePrevRowEx, 1, branchesOnly, 6), ok(5));
  EXPECT_EQ(run(ZoTreeNextRowEx, 1, branchesOnly, 6), path());
  TestView pagesOnly(0b001, 1, 16);
  EXPECT_EQ(run(ZoTreeNextRowEx, 1, pagesOnly, 1), ok(3));
  EXPECT_EQ(run(ZoTreeNextRowEx, 1, pagesOnly, 5), ok(7));
  EXPECT_EQ(run(ZoTreePrevRowEx, 1, pagesOnly, 5), ok(4));
  EXPECT_EQ(run(ZoTreePrevRowEx, 1, pagesOnly, 3), path());
}

// ---- Refusals ----

TEST_F(Rows, UnusableViewsAndResults) {
  build_tree(tree, "1(0 0 0)");
  const Step steps[] = {ZoTreeNextRowEx, ZoTreePrevRowEx, ZoTreeNextColEx, ZoTreePrevColEx};
  TestView noWidth(0b11, 0, 8);
  TestView good(0b11, 2, 8);
  for (Step step : steps) {
    uint32_t out = 99;
    testing::internal::CaptureStderr();
    // Checked before the node, which would show the bad-node message.
    EXPECT_EQ(step(tree, 1, nullptr, 999, &out), ZOTREE_E_PARAM);
    EXPECT_EQ(out, 0u);
    out = 99;
    EXPECT_EQ(step(tree, 1, noWidth.get(), 999, &out), ZOTREE_E_PARAM);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(step(tree, 1, good.get(), 2, nullptr), ZOTREE_E_PARAM);
    EXPECT_EQ(step(tree, 1, good.get(), 0, &out), ZOTREE_E_PARAM);
    EXPECT_EQ(out, 0u);
  }
  uint32_t out = 99;
  EXPECT_EQ(ZoTreeNextRow(tree, nullptr, 2, &out), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreePrevRow(tree, noWidth.get(), 2, &out), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeNextCol(tree, nullptr, 2, &out), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreePrevCol(tree, noWidth.get(), 3, &out), ZOTREE_E_PARAM);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(ZoTreeNextRowEx(nullptr, 1, good.get(), 2, &out), ZOTREE_E_PARAM);
}

// levelShown has eight bytes; a node of level 8 or deeper is never shown,
// whatever lies beyond them in memory.
TEST_F(Rows, LevelsAboveSevenAreHidden) {
  // 1: root(8); 2: level 7; ...; 8: level 1; 9, 10: pages.
  build_tree(tree, "8(7(6(5(4(3(2(1(0 0))))))))");
  PaddedView padded = padded_view();
  uint32_t out = 99;
  EXPECT_EQ(ZoTreePrevRow(tree, &padded.view, 2, &out), ZOTREE_E_PATH);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(ZoTreeNextRow(tree, &padded.view, 1, &out), 0);
  EXPECT_EQ(out, 2u);
  EXPECT_EQ(ZoTreePrevRow(tree, &padded.view, 10, &out), 0);
  EXPECT_EQ(out, 9u);
}

// A node that is in no child list it names, met during a step, fails the
// step with the position index's status and nothing pinned.
TEST_F(Rows, StaleParentFailsTheStep) {
  build_tree(tree, "2(1(0 0) 1(0 0))");
  uint32_t stray = make_node(tree, 0);
  uint8_t *r = nullptr;
  ASSERT_EQ(node_pin_quiet(tree, stray, &r), 0);
  rec_set_parent(r, 2);
  node_release(tree, stray);
  TestView v(0b111, 2, 16);
  uint32_t out = 99;
  EXPECT_EQ(ZoTreeNextRow(tree, v.get(), stray, &out), ZOTREE_E_STALE);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(ZoTreeNextCol(tree, v.get(), stray, &out), ZOTREE_E_STALE);
  EXPECT_EQ(pinned_nodes(tree, read_model(tree).order), "");
}

} // namespace
