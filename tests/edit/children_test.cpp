// Put and take children: exact counts on every ancestor, lowered marks, the
// growth rule, the limits, and all-or-nothing failures. check_tree runs
// after every edit.
#include <gtest/gtest.h>

#include <numeric>

#include "edit/children.h"
#include "platform/alloc.h"
#include "store/list_form.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"

namespace {

class Children : public BalancedTreeTest {
protected:
  uint32_t level_count(uint32_t index, uint32_t l) {
    uint32_t v = 0;
    poke(index, [&](uint8_t *r) { v = br_level_count(r, l); });
    return v;
  }
  uint32_t mark(uint32_t index, uint32_t l) {
    uint32_t v = 0;
    poke(index, [&](uint8_t *r) { v = br_valid_up_to(r, l); });
    return v;
  }
  uint32_t capacity(uint32_t index) {
    uint32_t v = 0;
    poke(index, [&](uint8_t *r) { v = br_child_capacity(r); });
    return v;
  }
  // Every field of every record of the tree and of extra nodes, to compare
  // the states before and after a failed edit; the marks are left out, as a
  // failed edit may have lowered them and refreshes may have raised them.
  std::vector<uint32_t> snapshot(const std::vector<uint32_t> &extra = {}) {
    std::vector<uint32_t> nodes = preorder_model(tree);
    nodes.insert(nodes.end(), extra.begin(), extra.end());
    std::vector<uint32_t> out;
    for (uint32_t n : nodes) {
      poke(n, [&](uint8_t *r) {
        out.insert(out.end(), {n, rec_parent(r), rec_level(r), rec_flags(r)});
        if (!rec_is_branch(r)) return;
        out.insert(out.end(), {br_child_capacity(r), br_child_count(r)});
        for (uint32_t l = 0; l < rec_level(r); ++l) out.push_back(br_level_count(r, l));
        for (uint32_t i = 0; i < br_child_count(r); ++i) out.push_back(br_child(r, i));
      });
    }
    return out;
  }
};

TEST_F(Children, PutAtEndMiddleAndFront) {
  // nodes: 1, 2(3 4), 5(6)
  build_tree(tree, "2(1(0 0) 1(0))");
  std::vector<uint32_t> run = pages(3);
  ASSERT_EQ(children_put(tree, 2, 2, 1, &run[0]), 0); // append
  EXPECT_EQ(shape(tree), "1(2(3 4 7) 5(6))");
  EXPECT_TREE_OK(tree);
  ASSERT_EQ(children_put(tree, 2, 1, 2, &run[1]), 0); // a run in the middle
  EXPECT_EQ(shape(tree), "1(2(3 8 9 4 7) 5(6))");
  EXPECT_TREE_OK(tree);
  EXPECT_EQ(level_count(2, 0), 5u);
  EXPECT_EQ(level_count(1, 0), 6u);
  EXPECT_EQ(level_count(1, 1), 2u);
  // The holder's mark drops to the slot, the root's to one past the path.
  EXPECT_LE(mark(2, 0), 1u);
  EXPECT_LE(mark(1, 0), 1u);
  uint32_t front = make_node(tree, 0);
  ASSERT_EQ(children_put(tree, 5, 0, 1, &front), 0);
  EXPECT_EQ(shape(tree), "1(2(3 8 9 4 7) 5(10 6))");
  EXPECT_EQ(mark(5, 0), 0u);
  EXPECT_LE(mark(1, 0), 2u);
  EXPECT_TREE_OK(tree);
  std::vector<uint32_t> order;
  for (uint32_t k = 0; k < 7; ++k) {
    uint32_t page = 0;
    ASSERT_EQ(ZoTreeFindNode(tree, 1, k, 0, &page), 0);
    order.push_back(page);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{3, 8, 9, 4, 7, 10, 6}));
  EXPECT_TREE_OK(tree);
}

TEST_F(Children, RunOfBranchesCountsEveryLevel) {
  // nodes: 1, 2(3(4 5)); a detached level-2 run of two with 1 + 2 branches
  // and 3 + 1 pages.
  build_tree(tree, "3(2(1(0 0)))");
  uint32_t a = make_node(tree, 2), b = make_node(tree, 2);
  uint32_t a1 = make_node(tree, 1), b1 = make_node(tree, 1), b2 = make_node(tree, 1);
  std::vector<uint32_t> ap = pages(3), bp = pages(1);
  ASSERT_EQ(children_put(tree, a, 0, 1, &a1), 0);
  ASSERT_EQ(children_put(tree, a1, 0, 3, ap.data()), 0);
  uint32_t bs[2] = {b1, b2};
  ASSERT_EQ(children_put(tree, b, 0, 2, bs), 0);
  ASSERT_EQ(children_put(tree, b2, 0, 1, bp.data()), 0);
  EXPECT_EQ(check_tree(tree, a), "");
  EXPECT_EQ(check_tree(tree, b), "");
  uint32_t run[2] = {a, b};
  ASSERT_EQ(children_put(tree, 1, 0, 2, run), 0);
  EXPECT_EQ(level_count(1, 2), 3u);
  EXPECT_EQ(level_count(1, 1), 1u + 3u);
  EXPECT_EQ(level_count(1, 0), 2u + 4u);
  for (uint32_t l = 0; l < 3; ++l) EXPECT_EQ(mark(1, l), 0u);
  EXPECT_TREE_OK(tree);
  uint32_t where = 0;
  ASSERT_EQ(ZoTreeNodeCount(tree, 5, 255, &where), 0);
  EXPECT_EQ(where, 5u);
  EXPECT_TREE_OK(tree);
}

TEST_F(Children, TakeAndPutBackRestoresCounts) {
  // nodes: 1, 2(3(4 5) 6(7)), 8(9(10 11 12))
  build_tree(tree, "3(2(1(0 0) 1(0)) 2(1(0 0 0)))");
  uint32_t before = 0;
  ASSERT_EQ(ZoTreeNodeCount(tree, 12, 255, &before), 0); // raises marks
  std::vector<uint32_t> state = snapshot();
  uint32_t taken[2] = {};
  ASSERT_EQ(children_take(tree, 2, 0, 2, taken), 0);
  EXPECT_EQ(taken[0], 3u);
  EXPECT_EQ(taken[1], 6u);
  EXPECT_EQ(shape(tree), "1(2 8(9(10 11 12)))");
  EXPECT_EQ(level_count(1, 0), 3u);
  EXPECT_EQ(level_count(1, 1), 1u);
  EXPECT_EQ(level_count(2, 0), 0u);
  EXPECT_EQ(capacity(2), 4u); // kept
  EXPECT_EQ(mark(1, 0), 1u);
  EXPECT_TREE_OK(tree);
  // The taken nodes name their old parent and are detached.
  poke(3, [](uint8_t *r) {
    EXPECT_EQ(rec_parent(r), 2u);
    EXPECT_TRUE(rec_is_detached(r));
  });
  ASSERT_EQ(children_put(tree, 2, 0, 2, taken), 0);
  EXPECT_EQ(snapshot(), state);
  EXPECT_EQ(mark(2, 0), 0u); // marks stay lowered
  EXPECT_TREE_OK(tree);
  uint32_t after = 0;
  ASSERT_EQ(ZoTreeNodeCount(tree, 12, 255, &after), 0);
  EXPECT_EQ(after, before);
}

TEST_F(Children, ZeroRunsAndBadRunsChangeNothing) {
  // nodes: 1, 2(3 4), 5(6)
  build_tree(tree, "2(1(0 0) 1(0))");
  std::vector<uint32_t> state = snapshot();
  uint32_t slot[4] = {};
  EXPECT_EQ(children_put(tree, 2, 0, 0, slot), 0);
  EXPECT_EQ(children_take(tree, 2, 0, 0, slot), 0);
  EXPECT_EQ(children_put(tree, 2, 0, 0, nullptr), 0);
  EXPECT_EQ(children_take(tree, 2, 5, 0, nullptr), 0);
  EXPECT_EQ(children_take(tree, 2, 2, 1, slot), ZOTREE_E_STALE); // at childCount
  EXPECT_EQ(children_take(tree, 2, 1, 2, slot), ZOTREE_E_STALE); // runs past the end
  EXPECT_EQ(children_take(tree, 3, 0, 1, slot), ZOTREE_E_STALE); // a page lists nothing
  EXPECT_EQ(children_take(tree, 2, 0, 1, nullptr), ZOTREE_E_PARAM);
  uint32_t page = make_node(tree, 0), branch = make_node(tree, 1);
  EXPECT_EQ(children_put(tree, 2, 3, 1, &page), ZOTREE_E_PARAM); // past the end
  EXPECT_EQ(children_put(tree, 2, 0, 1, nullptr), ZOTREE_E_PARAM);
  EXPECT_EQ(children_put(tree, 2, 0, 1, &branch), ZOTREE_E_PATH); // wrong level
  EXPECT_EQ(children_put(tree, 3, 0, 1, &page), ZOTREE_E_PATH);   // under a page
  uint32_t mixed[3] = {page, branch, page};
  EXPECT_EQ(children_put(tree, 2, 0, 3, mixed), ZOTREE_E_PATH);
  uint32_t missing[2] = {page, 4242};
  EXPECT_EQ(children_put(tree, 2, 0, 2, missing), ZOTREE_E_PARAM); // no record
  EXPECT_EQ(snapshot({page, branch}), [&] {
    std::vector<uint32_t> s = state;
    s.insert(s.end(), {page, 0, 0, 0, branch, 0, 1, 0, 1, 0, 0});
    return s;
  }());
  EXPECT_TREE_OK(tree);
}

// Growth by the rule, one child at a time and in runs: each row puts the
// runs in turn into a new branch and gives the capacity after each.
// The growth of lists kept in their record (long lists of pages edited
// before their end move into blocks, which the page blocks tests cover).
TEST_F(Children, ListGrowth) {
  page_blocks_set_from(tree, kPageBlocksNever);
  struct Row {
    std::vector<uint32_t> runs;
    std::vector<uint32_t> capacities;
  };
  const Row rows[] = {
      {{1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 4, 4, 4, 7, 7, 7, 12, 12}},
      {{3}, {5}},
      {{2, 3}, {4, 7}},
      {{5, 1}, {7, 7}},
      {{6}, {9}},
      {{1, 511}, {1, 768}},
      {{511, 1}, {766, 766}},
      {{512}, {768}},
      {{513}, {1025}},
      {{500, 13}, {750, 750}},
      {{512, 257}, {768, 1281}},
  };
  for (const Row &row : rows) {
    uint32_t branch = make_node(tree, 1);
    uint32_t at = 0;
    for (size_t i = 0; i < row.runs.size(); ++i) {
      std::vector<uint32_t> run = pages(row.runs[i]);
      ASSERT_EQ(children_put(tree, branch, at, row.runs[i], run.data()), 0);
      at += row.runs[i];
      EXPECT_EQ(capacity(branch), row.capacities[i]) << "row starting " << row.runs[0] << ", put " << i;
    }
    EXPECT_EQ(check_tree(tree, branch), "");
  }
  // One at a time up to 1100: the capacity never lags and grows ahead.
  uint32_t branch = make_node(tree, 1);
  std::vector<uint32_t> seen;
  for (uint32_t n = 1; n <= 1100; ++n) {
    uint32_t page = make_node(tree, 0);
    ASSERT_EQ(children_put(tree, branch, n - 1, 1, &page), 0);
    uint32_t cap = capacity(branch);
    if (seen.empty() || seen.back() != cap) seen.push_back(cap);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 4, 7, 12, 19, 30, 46, 70, 106, 160, 241, 363, 546, 1059, 1572}));
  EXPECT_EQ(check_tree(tree, branch), "");
}

TEST_F(Children, SixtyFiveThousandLimits) {
  uint32_t branch = make_node(tree, 1);
  std::vector<uint32_t> run(65536, 0);
  // Too long a run is refused before any node is read.
  EXPECT_EQ(children_put(tree, branch, 0, 65536, run.data()), ZOTREE_E_PARAM);
  EXPECT_EQ(children_take(tree, branch, 0, 65536, run.data()), ZOTREE_E_PARAM);
  for (uint32_t i = 0; i < 65535; ++i) run[i] = make_node(tree, 0);
  ASSERT_EQ(children_put(tree, branch, 0, 65535, run.data()), 0);
  EXPECT_EQ(capacity(branch), 65535u + 512u);
  uint32_t more = make_node(tree, 0);
  EXPECT_EQ(children_put(tree, branch, 65535, 1, &more), ZOTREE_E_PARAM);
  EXPECT_EQ(level_count(branch, 0), 65535u);
  uint32_t where = 0;
  ASSERT_EQ(ZoTreeNodeCount(tree, run[65534], -1, &where), 0);
  EXPECT_EQ(where, 65534u);
  EXPECT_EQ(check_tree(tree, branch), "");
  ASSERT_EQ(children_take(tree, branch, 1, 65534, run.data()), 0);
  EXPECT_EQ(shape(tree, branch), std::to_string(branch) + "(" + std::to_string(branch + 1) + ")");
  EXPECT_EQ(check_tree(tree, branch), "");
}

TEST_F(Children, FailedGrowthChangesNothing) {
  // nodes: 1, 2(3(4)) with 3 at capacity 1: the next page must grow it.
  build_tree(tree, "3(2(1(0)))");
  std::vector<uint32_t> run = pages(2);
  std::vector<uint32_t> state = snapshot(run);
  fault_arm(1);
  EXPECT_EQ(children_put(tree, 3, 0, 2, run.data()), ZOTREE_E_NOMEM);
  EXPECT_TRUE(fault_fired());
  fault_disarm();
  EXPECT_EQ(snapshot(run), state);
  EXPECT_TREE_OK(tree);
  ASSERT_EQ(children_put(tree, 3, 0, 2, run.data()), 0);
  EXPECT_EQ(shape(tree), "1(2(3(5 6 4)))");
  EXPECT_TREE_OK(tree);
}

// Failing every allocation in turn during a growing put: each attempt either
// succeeds whole or changes nothing.
TEST_F(Children, EveryAllocationFailureIsWhole) {
  build_tree(tree, "2(1(0 0 0 0) 1)");
  uint32_t points = 0; // allocations made to fail
  for (uint32_t n = 1;; ++n) {
    std::vector<uint32_t> run = pages(3);
    std::vector<uint32_t> state = snapshot(run);
    fault_arm(n);
    int32_t status = children_put(tree, 2, 2, 3, run.data());
    bool fired = fault_fired();
    fault_disarm();
    ASSERT_TREE_OK(tree);
    if (!fired) {
      ASSERT_EQ(status, 0);
      break;
    }
    ++points;
    EXPECT_EQ(status, ZOTREE_E_NOMEM);
    EXPECT_EQ(snapshot(run), state);
  }
  // Three pages in a list of capacity 4 holding four: the list must grow.
  EXPECT_GE(points, 1u) << "the growth made no allocation that could fail";
}

// A branch taken out still names its old parent, which no longer lists it:
// the lookup up the chain fails, and neither put nor take changes anything
// (no count of the branch, no parent index or flag of the run).
TEST_F(Children, ChainFailureChangesNothing) {
  // nodes: 1, 2(3 4), 5(6)
  build_tree(tree, "2(1(0 0) 1(0))");
  uint32_t out = 0;
  ASSERT_EQ(children_take(tree, 1, 0, 1, &out), 0);
  ASSERT_EQ(out, 2u);
  EXPECT_TREE_OK(tree);
  uint32_t page = make_node(tree, 0);
  std::vector<uint32_t> state = snapshot({2, 3, 4, page});
  EXPECT_EQ(children_put(tree, 2, 0, 1, &page), ZOTREE_E_STALE);
  uint32_t taken = 0;
  EXPECT_EQ(children_take(tree, 2, 0, 1, &taken), ZOTREE_E_STALE);
  EXPECT_EQ(snapshot({2, 3, 4, page}), state);
  EXPECT_TREE_OK(tree);
}

TEST_F(Children, LastChildTakenKeepsCapacity) {
  build_tree(tree, "1(0 0 0 0 0)");
  std::vector<uint32_t> out(5);
  ASSERT_EQ(children_take(tree, 1, 0, 5, out.data()), 0);
  EXPECT_EQ(out, (std::vector<uint32_t>{2, 3, 4, 5, 6}));
  EXPECT_EQ(capacity(1), 7u);
  EXPECT_EQ(level_count(1, 0), 0u);
  EXPECT_EQ(shape(tree), "1");
  EXPECT_TREE_OK(tree);
  uint32_t first = 0;
  EXPECT_EQ(ZoTreeFindNode(tree, 1, 0, 0, &first), ZOTREE_E_PATH);
}

TEST_F(Children, TotalCounts) {
  // nodes: 1, 2(3(4 5) 6), 7(8(9))
  build_tree(tree, "3(2(1(0 0) 1) 2(1(0)))");
  struct Case {
    uint32_t node;
    int32_t level;
    int32_t status;
    uint32_t count;
  };
  for (Case c :
       {Case{4, 0, 0, 1}, Case{4, 1, ZOTREE_E_PARAM, 0}, Case{4, -1, ZOTREE_E_PARAM, 0}, Case{3, 0, 0, 2},
        Case{2, 1, 0, 2}, Case{2, 0, 0, 2}, Case{2, 2, 0, 1}, Case{1, 2, 0, 2}, Case{1, 1, 0, 3},
        Case{1, 0, 0, 3}, Case{1, 4, ZOTREE_E_PARAM, 0}, Case{1, INT32_MIN, ZOTREE_E_PARAM, 0}}) {
    uint32_t count = 0xDEAD;
    EXPECT_EQ(ZoTreeTotalCounts(tree, c.node, c.level, &count), c.status) << c.node << " " << c.level;
    EXPECT_EQ(count, c.count) << c.node << " " << c.level;
  }
  uint32_t count = 0xDEAD;
  EXPECT_EQ(ZoTreeTotalCounts(tree, 0, 0, &count), ZOTREE_E_PARAM);
  EXPECT_EQ(count, 0xDEADu);
  EXPECT_EQ(ZoTreeTotalCounts(tree, 1, 0, nullptr), ZOTREE_E_PARAM);
}

} // namespace
