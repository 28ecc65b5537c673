// Page blocks: long lists of pages in counted blocks. Random put and take
// runs against a plain vector, with every slot, every page's slot, the walk
// and the invariant checker compared after each edit; the list's moves into
// blocks and back; lists that must keep the renumbering path; and
// allocation failures, which must change nothing.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "edit/children.h"
#include "platform/alloc.h"
#include "position/find_count.h"
#include "store/list_form.h"
#include "store/node_access.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"

namespace {

// Every test ends with no block outstanding: ZoTreeDone frees the blocks.
class PageBlocksTest : public BalancedTreeTest {
protected:
  // A fresh tree whose lists of pages move into blocks from pages on.
  void fresh_tree(uint32_t from) {
    ZoTreeDone(tree);
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    page_blocks_set_from(tree, from);
  }
  bool in_blocks(uint32_t branch) {
    bool v = false;
    poke(branch, [&](uint8_t *r) { v = br_in_blocks(r); });
    return v;
  }
  uint32_t raw_hint(uint32_t node) {
    uint32_t v = 0;
    poke(node, [&](uint8_t *r) { v = rec_slot_hint(r); });
    return v;
  }
  // n pages under the root, in blocks: appended but for the first, which
  // goes in before them (lists move in at an edit before their end).
  std::vector<uint32_t> root_list_in_blocks(uint32_t n) {
    page_blocks_set_from(tree, 2);
    std::vector<uint32_t> model = pages(n);
    EXPECT_EQ(children_put(tree, 1, 0, n - 1, model.data() + 1), 0);
    EXPECT_EQ(children_put(tree, 1, 0, 1, model.data()), 0);
    EXPECT_TRUE(in_blocks(1));
    return model;
  }
  // The list of branch as the library answers it, slot by slot, and the
  // slot it gives each page.
  void expect_list(uint32_t branch, const std::vector<uint32_t> &model) {
    for (uint32_t k = 0; k < model.size(); ++k) {
      uint32_t found = 0;
      ASSERT_EQ(find_node(tree, branch, k, 0, &found), 0) << "slot " << k;
      ASSERT_EQ(found, model[k]) << "slot " << k;
      uint32_t slot = 0;
      ASSERT_EQ(node_count(tree, model[k], -1, &slot), 0) << "page " << model[k];
      ASSERT_EQ(slot, k) << "page " << model[k];
    }
    uint32_t past = 0;
    EXPECT_EQ(find_node(tree, branch, uint32_t(model.size()), 0, &past), ZOTREE_E_PATH);
  }
};

// Random runs in and out of one list, crossing block bounds, splits and
// merges, for thresholds that put the list into blocks early and late.
TEST_F(PageBlocksTest, RandomEditsMatchAModel) {
  struct Case {
    uint32_t from;   // threshold
    uint32_t runMax; // longest run put or taken
    uint32_t edits;
  };
  const Case cases[] = {{2, 3, 600}, {16, 40, 300}, {300, 300, 200}};
  for (const Case &c : cases) {
    SCOPED_TRACE("threshold " + std::to_string(c.from));
    fresh_tree(c.from);
    std::mt19937 rng(c.from);
    std::vector<uint32_t> model;
    std::vector<uint32_t> loose;
    for (uint32_t e = 0; e < c.edits; ++e) {
      uint32_t run = 1 + rng() % c.runMax;
      // Grow to about 1,500 pages, then hover around that.
      bool put = model.size() < 64 || (model.size() < 1500 ? rng() % 3 != 0 : rng() % 2 == 0);
      if (put) {
        std::vector<uint32_t> nodes = pages(run);
        uint32_t slot = uint32_t(rng() % (model.size() + 1));
        ASSERT_EQ(children_put(tree, 1, slot, run, nodes.data()), 0);
        model.insert(model.begin() + slot, nodes.begin(), nodes.end());
      } else {
        run = std::min<uint32_t>(run, uint32_t(model.size()));
        uint32_t slot = uint32_t(rng() % (model.size() - run + 1));
        std::vector<uint32_t> out(run);
        ASSERT_EQ(children_take(tree, 1, slot, run, out.data()), 0);
        ASSERT_EQ(out, std::vector<uint32_t>(model.begin() + slot, model.begin() + slot + run));
        model.erase(model.begin() + slot, model.begin() + slot + run);
      }
      if (e % 25 == 0 || e + 1 == c.edits) {
        ASSERT_TREE_OK(tree);
        expect_list(1, model);
        std::vector<uint32_t> walked = walk(tree);
        walked.erase(walked.begin()); // the root
        ASSERT_EQ(walked, model);
      }
    }
    EXPECT_EQ(in_blocks(1), model.size() >= c.from / 2) << model.size() << " pages";
  }
}

// A list that has reached the threshold moves into blocks at its first edit
// before its end (appends and cuts at the end leave it in its record), by a
// put or a take, and back into its record below half the threshold, every
// page then hinting its real slot.
TEST_F(PageBlocksTest, MovesIntoBlocksAndBack) {
  page_blocks_set_from(tree, 8);
  std::vector<uint32_t> model = pages(12);
  ASSERT_EQ(children_put(tree, 1, 0, 7, model.data()), 0);
  ASSERT_EQ(children_put(tree, 1, 7, 5, model.data() + 7), 0);
  std::vector<uint32_t> out(5);
  ASSERT_EQ(children_take(tree, 1, 10, 2, out.data()), 0);
  model.resize(10);
  EXPECT_FALSE(in_blocks(1)) << "appends and cuts at the end";
  std::vector<uint32_t> one = pages(1);
  ASSERT_EQ(children_put(tree, 1, 3, 1, one.data()), 0);
  model.insert(model.begin() + 3, one[0]);
  EXPECT_TRUE(in_blocks(1)) << "a put before the end";
  EXPECT_TREE_OK(tree);
  expect_list(1, model);
  ASSERT_EQ(children_take(tree, 1, 1, 3, out.data()), 0);
  model.erase(model.begin() + 1, model.begin() + 4);
  EXPECT_TRUE(in_blocks(1)) << "8 pages, not below half the threshold";
  std::vector<uint32_t> taken(5);
  ASSERT_EQ(children_take(tree, 1, 1, 5, taken.data()), 0);
  model.erase(model.begin() + 1, model.begin() + 6);
  EXPECT_FALSE(in_blocks(1));
  for (uint32_t k = 0; k < model.size(); ++k) EXPECT_EQ(raw_hint(model[k]), k);
  // Taken pages keep the slot they had, as a stored value.
  for (uint32_t i = 0; i < taken.size(); ++i) EXPECT_EQ(raw_hint(taken[i]), 1 + i);
  EXPECT_TREE_OK(tree);
  expect_list(1, model);
  // A take before the end moves a long list in as well.
  std::vector<uint32_t> more = pages(8);
  ASSERT_EQ(children_put(tree, 1, uint32_t(model.size()), 8, more.data()), 0);
  model.insert(model.end(), more.begin(), more.end());
  EXPECT_FALSE(in_blocks(1));
  ASSERT_EQ(children_take(tree, 1, 0, 1, out.data()), 0);
  model.erase(model.begin());
  EXPECT_TRUE(in_blocks(1)) << "a take before the end";
  EXPECT_TREE_OK(tree);
  expect_list(1, model);
}

// What node info and the counts text show of a page held in blocks is its
// real slot, never its block's id (saves: the differential test).
TEST_F(PageBlocksTest, StoredSlotsAreRealSlots) {
  std::vector<uint32_t> model = root_list_in_blocks(400);
  for (uint32_t k : {0u, 1u, 127u, 128u, 399u}) {
    ZoTreeNodeInfo info = {};
    ASSERT_EQ(ZoTreeGetInfo(tree, nullptr, model[k], &info, sizeof info), 0);
    EXPECT_EQ(info.slot, k);
    char text[32] = {};
    ASSERT_EQ(ZoTreeStringEx(tree, model[k], text, sizeof text, "COUNTS", nullptr, ""), 0);
    EXPECT_EQ(std::string(text), std::to_string(k));
  }
}

// Lists that are not sound keep the renumbering path, and refusing them
// writes nothing: a page listed twice, a page of another parent, a branch.
TEST_F(PageBlocksTest, UnsoundListsStayInTheirRecord) {
  enum Fault { kTwice, kForeign };
  for (Fault fault : {kTwice, kForeign}) {
    SCOPED_TRACE(fault == kTwice ? "listed twice" : "another parent's page");
    fresh_tree(6);
    std::vector<uint32_t> model = pages(5);
    ASSERT_EQ(children_put(tree, 1, 0, 5, model.data()), 0);
    uint32_t stranger = make_node(tree, 0);
    poke(1, [&](uint8_t *r) { br_set_child(r, 2, fault == kTwice ? model[0] : stranger); });
    std::vector<uint32_t> hints;
    for (uint32_t page : model) hints.push_back(raw_hint(page));
    std::vector<uint32_t> one = pages(1);
    // Before the end, so that the list would move into blocks if it could.
    ASSERT_EQ(children_put(tree, 1, 0, 1, one.data()), 0);
    EXPECT_FALSE(in_blocks(1));
    for (uint32_t i = 0; i < model.size(); ++i) EXPECT_EQ(raw_hint(model[i]), hints[i]) << "page " << i;
  }
  // Lists of branches are never held in blocks.
  fresh_tree(2);
  build_tree(tree, "2(1 1 1 1)");
  EXPECT_FALSE(in_blocks(1));
}

// Every allocation an edit of blocks makes can fail, and each failure
// leaves the list, its counts and every page as they were.
TEST_F(PageBlocksTest, EveryAllocationFailureIsWhole) {
  std::vector<uint32_t> model = root_list_in_blocks(256);
  uint32_t points = 0;
  for (uint32_t n = 1;; ++n) {
    std::vector<uint32_t> run = pages(300);
    fault_arm(n);
    int32_t status = children_put(tree, 1, 100, 300, run.data());
    bool fired = fault_fired();
    fault_disarm();
    ASSERT_TREE_OK(tree);
    if (!fired) {
      ASSERT_EQ(status, 0);
      model.insert(model.begin() + 100, run.begin(), run.end());
      break;
    }
    ++points;
    EXPECT_EQ(status, ZOTREE_E_NOMEM);
    expect_list(1, model);
    for (uint32_t page : run) {
      poke(page, [&](uint8_t *r) { EXPECT_EQ(rec_parent(r), 0u) << "page " << page; });
    }
  }
  EXPECT_GE(points, 1u) << "a run over several blocks reserves them first";
  expect_list(1, model);
}

} // namespace
