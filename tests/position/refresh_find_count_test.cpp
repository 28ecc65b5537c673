// The position index and find and count: refresh renumbers only the stale
// stretch and raises marks only over what it wrote; count and find convert
// both ways between nodes and positions for every form of their arguments.
#include <gtest/gtest.h>

#include <climits>

#include "edit/children.h"
#include "position/refresh.h"
#include "store/node_access.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"

namespace {

class Positions : public TreeTest {
protected:
  uint32_t slot_hint(uint32_t index) {
    uint32_t v = 0;
    poke(index, [&](uint8_t *r) { v = rec_slot_hint(r); });
    return v;
  }
  uint32_t mark(uint32_t index, uint32_t l) {
    uint32_t v = 0;
    poke(index, [&](uint8_t *r) { v = br_valid_up_to(r, l); });
    return v;
  }
  uint32_t lead_in(uint32_t index, uint32_t l) {
    uint32_t v = 0;
    poke(index, [&](uint8_t *r) { v = br_lead_in(r, l); });
    return v;
  }
  uint32_t count(uint32_t node, int32_t level) {
    uint32_t v = 0xDEAD;
    EXPECT_EQ(ZoTreeNodeCount(tree, node, level, &v), 0) << "node " << node << " level " << level;
    return v;
  }
  uint32_t find(uint32_t node, uint32_t position, uint32_t level) {
    uint32_t v = 0xDEAD;
    EXPECT_EQ(ZoTreeFindNode(tree, node, position, level, &v), 0);
    return v;
  }
};

// ---- Refresh ----

TEST_F(Positions, RunOfThreeRenumberedOnceThenFastChecked) {
  uint8_t *rec = nullptr;
  ASSERT_EQ(node_pin(tree, 1, &rec), 0);
  node_release(tree, 1);
  uint32_t pages[3] = {make_node(tree, 0), make_node(tree, 0), make_node(tree, 0)};
  ASSERT_EQ(children_put(tree, 1, 0, 3, pages), 0);
  EXPECT_EQ(slot_hint(pages[2]), 0u); // never numbered
  EXPECT_EQ(mark(1, 0), 0u);
  ASSERT_EQ(position_refresh(tree, pages[2], 0), 0);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(slot_hint(pages[i]), i);
  EXPECT_EQ(mark(1, 0), 3u);
  // With the mark lowered by hand, the right hints still pass the fast
  // check: nothing is renumbered and the mark stays.
  poke(1, [](uint8_t *r) { br_set_valid_up_to(r, 0, 0); });
  poke(pages[0], [](uint8_t *r) { rec_set_slot_hint(r, 0); });
  for (uint32_t page : pages) ASSERT_EQ(position_refresh(tree, page, 0), 0);
  EXPECT_EQ(mark(1, 0), 0u);
  EXPECT_TREE_OK(tree);
}

TEST_F(Positions, TakeLeavesTailStaleUntilAsked) {
  std::vector<uint32_t> n = build_tree(tree, "1(0 0 0 0 0)");
  ASSERT_EQ(position_refresh(tree, n[5], 0), 0);
  ASSERT_EQ(mark(1, 0), 5u);
  uint32_t taken = 0;
  ASSERT_EQ(children_take(tree, 1, 1, 1, &taken), 0);
  EXPECT_EQ(taken, n[2]);
  EXPECT_EQ(mark(1, 0), 1u);
  ASSERT_EQ(position_refresh(tree, n[5], 0), 0);
  EXPECT_EQ(slot_hint(n[5]), 3u);
  EXPECT_EQ(mark(1, 0), 4u);
  // The taken page is no longer listed: stale, and the mark stays.
  EXPECT_EQ(position_refresh(tree, taken, 0), ZOTREE_E_STALE);
  EXPECT_EQ(mark(1, 0), 4u);
  EXPECT_TREE_OK(tree);
}

TEST_F(Positions, RenumbersOnlyFromMarkToNode) {
  std::vector<uint32_t> n = build_tree(tree, "1(0 0 0 0 0 0)");
  ASSERT_EQ(position_refresh(tree, n[6], 0), 0);
  poke(1, [](uint8_t *r) { br_set_valid_up_to(r, 0, 2); });
  // Wrong hints at and past the mark; the one past the asked node must be
  // left alone, the ones before the mark are trusted and not read.
  poke(n[3], [](uint8_t *r) { rec_set_slot_hint(r, 77); });
  poke(n[4], [](uint8_t *r) { rec_set_slot_hint(r, 88); });
  poke(n[6], [](uint8_t *r) { rec_set_slot_hint(r, 99); });
  ASSERT_EQ(position_refresh(tree, n[4], 0), 0);
  EXPECT_EQ(slot_hint(n[3]), 2u);
  EXPECT_EQ(slot_hint(n[4]), 3u);
  EXPECT_EQ(slot_hint(n[6]), 99u);
  EXPECT_EQ(mark(1, 0), 4u);
}

TEST_F(Positions, LeadInsOfLowerLevels) {
  // nodes: 1, 2(3 4), 5, 6(7 8 9), 10(11)
  std::vector<uint32_t> n = build_tree(tree, "2(1(0 0) 1 1(0 0 0) 1(0))");
  ASSERT_EQ(position_refresh(tree, 10, 0), 0);
  EXPECT_EQ(lead_in(2, 0), 0u);
  EXPECT_EQ(lead_in(5, 0), 2u);
  EXPECT_EQ(lead_in(6, 0), 2u);
  EXPECT_EQ(lead_in(10, 0), 5u);
  EXPECT_EQ(slot_hint(10), 3u);
  EXPECT_EQ(mark(1, 0), 4u);
  EXPECT_EQ(mark(1, 1), 4u);
  EXPECT_TREE_OK(tree);
  // A stretch that meets a child without a record stops there: the values
  // written so far stay, the mark does not move.
  poke(1, [](uint8_t *r) {
    br_set_valid_up_to(r, 0, 1);
    br_set_child(r, 2, 9999);
  });
  poke(5, [](uint8_t *r) { br_set_lead_in(r, 0, 42); });
  EXPECT_EQ(position_refresh(tree, 10, 0), ZOTREE_E_PARAM);
  EXPECT_EQ(lead_in(5, 0), 2u);
  EXPECT_EQ(mark(1, 0), 1u);
}

TEST_F(Positions, RootAndUnlistedNodes) {
  build_tree(tree, "2(1(0))");
  for (uint32_t l : {0u, 1u, 2u}) EXPECT_EQ(position_refresh(tree, 1, l), 0);
  EXPECT_TREE_OK(tree);
  uint32_t loose = make_node(tree, 0);
  poke(loose, [](uint8_t *r) { rec_set_parent(r, 2); });
  uint32_t before = mark(2, 0);
  EXPECT_EQ(position_refresh(tree, loose, 0), ZOTREE_E_STALE);
  EXPECT_EQ(mark(2, 0), before);
  uint32_t empty = make_node(tree, 1);
  poke(loose, [&](uint8_t *r) { rec_set_parent(r, empty); });
  EXPECT_EQ(position_refresh(tree, loose, 0), ZOTREE_E_STALE);
  EXPECT_EQ(position_refresh(tree, 0, 0), ZOTREE_E_PARAM);
}

// ---- Count ----

TEST_F(Positions, CountForms) {
  // nodes: 1, 2(3(4 5) 6(7)), 8(9(10 11 12))
  build_tree(tree, "3(2(1(0 0) 1(0)) 2(1(0 0 0)))");
  EXPECT_EQ(count(11, -1), 1u);
  EXPECT_EQ(count(11, 0), 0u); // own level: nothing read
  EXPECT_EQ(count(11, -2), 1u);
  EXPECT_EQ(count(11, 2), 1u);
  EXPECT_EQ(count(11, 3), 4u);
  EXPECT_EQ(count(11, 255), 4u);
  EXPECT_EQ(count(11, INT_MAX), 4u);
  EXPECT_EQ(count(11, -3), 4u);
  EXPECT_EQ(count(11, INT_MIN), 4u);
  EXPECT_EQ(count(9, -1), 0u);
  EXPECT_EQ(count(9, 3), 2u);
  EXPECT_EQ(count(9, 0), 0u); // a level below the node's: the slot
  EXPECT_EQ(count(8, -1), 1u);
  EXPECT_EQ(count(1, -1), 0u);
  EXPECT_EQ(count(1, 255), 0u);
  EXPECT_TREE_OK(tree);

  uint32_t v = 123;
  EXPECT_EQ(ZoTreeNodeCount(tree, 11, -1, nullptr), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeNodeCount(tree, 0, -1, &v), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeNodeCount(nullptr, 11, -1, &v), ZOTREE_E_PARAM);
  // Unlisted by its parent: stale, count untouched; own level still 0.
  poke(9, [](uint8_t *r) { br_set_child(r, 1, 4); });
  EXPECT_EQ(ZoTreeNodeCount(tree, 11, -1, &v), ZOTREE_E_STALE);
  EXPECT_EQ(v, 123u);
  EXPECT_EQ(count(11, 0), 0u);
}

TEST_F(Positions, CountOfEmptyBranchesAndTheirPeers) {
  // nodes: 1, 2, 3(4 5), 6, 7(8)
  build_tree(tree, "2(1 1(0 0) 1 1(0))");
  EXPECT_EQ(count(8, 2), 2u);
  EXPECT_EQ(count(6, 2), 2u);
  EXPECT_EQ(count(4, 255), 0u);
  EXPECT_EQ(find(1, 2, 0), 8u);
  EXPECT_EQ(find(1, 0, 0), 4u);
  EXPECT_TREE_OK(tree);
}

// ---- Find ----

TEST_F(Positions, FindForms) {
  // nodes: 1, 2(3(4 5) 6(7)), 8(9(10 11 12))
  build_tree(tree, "3(2(1(0 0) 1(0)) 2(1(0 0 0)))");
  EXPECT_EQ(find(1, 0, 3), 1u);
  EXPECT_EQ(find(9, 0, 1), 9u);
  EXPECT_EQ(find(1, 1, 2), 8u);
  EXPECT_EQ(find(9, 2, 0), 12u);
  EXPECT_EQ(find(1, 2, 1), 9u);
  std::vector<uint32_t> pages;
  for (uint32_t k = 0; k < 6; ++k) pages.push_back(find(1, k, 0));
  EXPECT_EQ(pages, (std::vector<uint32_t>{4, 5, 7, 10, 11, 12}));
  EXPECT_TREE_OK(tree);

  struct Miss {
    uint32_t node, position, level;
  };
  for (Miss m : {Miss{9, 1, 1}, Miss{9, 3, 0}, Miss{1, 6, 0}, Miss{1, 2, 2}, Miss{1, 3, 1}, Miss{9, 0, 2},
                 Miss{4, 0, 1}, Miss{1, 0, 4}, Miss{1, 0, 256}, Miss{1, 0, 0xFFFFFFFFu}, Miss{4, 1, 0}}) {
    uint32_t v = 0xDEAD;
    EXPECT_EQ(ZoTreeFindNode(tree, m.node, m.position, m.level, &v), ZOTREE_E_PATH)
        << m.node << " " << m.position << " " << m.level;
    EXPECT_EQ(v, 0u);
  }
  uint32_t v = 0xDEAD;
  EXPECT_EQ(ZoTreeFindNode(tree, 1, 0, 0, nullptr), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeFindNode(tree, 0, 0, 0, &v), ZOTREE_E_PARAM);
  EXPECT_EQ(v, 0u);
}

// For every node X of level l and every ancestor level g above it (the
// ancestor itself, or the root for g = 255): find (A, count (X, g), l) = X.
TEST_F(Positions, FindInvertsCountOnEveryNode) {
  const char *outlines[] = {
      "1(0 0 0 0)",
      "2(1 1(0) 1(0 0 0) 1 1(0 0))",
      "3(2(1(0 0) 1 1(0)) 2 2(1(0 0 0 0) 1(0)) 2(1(0)))",
      "4(3(2(1(0 0) 1(0)) 2(1 1(0 0 0))) 3 3(2(1(0))))",
  };
  for (const char *outline : outlines) {
    ZoTree *t = nullptr;
    ASSERT_EQ(ZoTreeNew(&t), 0);
    std::vector<uint32_t> nodes = build_tree(t, outline);
    for (uint32_t x : nodes) {
      uint8_t *rec = nullptr;
      ASSERT_EQ(node_pin(t, x, &rec), 0);
      uint32_t level = rec_level(rec);
      node_release(t, x);
      // Ancestors of x, the parent first.
      std::vector<std::pair<uint32_t, uint32_t>> above; // (index, level)
      for (uint32_t a = x; a != 0;) {
        ASSERT_EQ(node_pin(t, a, &rec), 0);
        uint32_t up = rec_parent(rec);
        node_release(t, a);
        if (up == 0) break;
        ASSERT_EQ(node_pin(t, up, &rec), 0);
        above.push_back({up, rec_level(rec)});
        node_release(t, up);
        a = up;
      }
      above.push_back({1, 255});
      for (auto [ancestor, g] : above) {
        uint32_t position = 0, found = 0;
        ASSERT_EQ(ZoTreeNodeCount(t, x, int32_t(g), &position), 0);
        ASSERT_EQ(ZoTreeFindNode(t, ancestor, position, level, &found), 0) << outline << " node " << x;
        EXPECT_EQ(found, x) << outline << " ancestor " << ancestor << " level " << g;
      }
    }
    EXPECT_EQ(check_tree(t), "") << outline;
    ZoTreeDone(t);
  }
}

// Over current positions the search guesses from the counts; children of
// very uneven size (empty ones, one large one) must not mislead it.
TEST_F(Positions, FindOverUnevenChildren) {
  std::string outline = "2(1 1(0) 1 1 1(";
  for (int i = 0; i < 40; ++i) outline += "0 ";
  outline += ") 1 1 1(0 0) 1 1 1 1(0))";
  std::vector<uint32_t> n = build_tree(tree, outline.c_str());
  std::vector<uint32_t> pages;
  for (uint32_t x : preorder_model(tree)) {
    poke(x, [&](uint8_t *r) {
      if (rec_level(r) == 0) pages.push_back(x);
    });
  }
  ASSERT_EQ(pages.size(), 44u);
  EXPECT_EQ(count(pages.back(), 2), 43u);
  ASSERT_EQ(mark(1, 0), 12u); // every position current
  ASSERT_EQ(mark(1, 1), 12u);
  for (uint32_t k = 0; k < pages.size(); ++k) EXPECT_EQ(find(1, k, 0), pages[k]) << k;
  uint32_t v = 0xDEAD;
  EXPECT_EQ(ZoTreeFindNode(tree, 1, 44, 0, &v), ZOTREE_E_PATH);
  EXPECT_EQ(v, 0u);
  EXPECT_TREE_OK(tree);
}

// The search probes halves, never walks a list: two children that no probe
// reaches have no records at all, and the find still succeeds.
TEST_F(Positions, FindProbesOnlyThePath) {
  std::string outline = "2(";
  for (int i = 0; i < 64; ++i) outline += "1(0) ";
  outline += ")";
  std::vector<uint32_t> n = build_tree(tree, outline.c_str());
  EXPECT_EQ(count(n.back(), 2), 63u); // refreshes every lead-in
  poke(1, [](uint8_t *r) {
    br_set_child(r, 5, 9998);
    br_set_child(r, 60, 9999);
  });
  // Slot 40 is reached by the probes 32, 48, 40.
  EXPECT_EQ(find(1, 40, 0), n[1 + 2 * 40 + 1]);
  EXPECT_EQ(find(1, 40, 1), n[1 + 2 * 40]);
}

// After an edit the first search renumbers only up to its highest probe.
TEST_F(Positions, FindAfterEditRenumbersUpToProbe) {
  std::string outline = "2(";
  for (int i = 0; i < 15; ++i) outline += "1(0) ";
  outline += ")";
  std::vector<uint32_t> n = build_tree(tree, outline.c_str());
  EXPECT_EQ(count(n.back(), 2), 14u);
  uint32_t page = make_node(tree, 0);
  ASSERT_EQ(children_put(tree, n[3], 0, 1, &page), 0); // under slot 1
  EXPECT_EQ(mark(1, 0), 2u);
  // Probes 7, 3, 1, 2 (k = 3 lies in slot 2 now): renumbered up to slot 7.
  EXPECT_EQ(find(1, 3, 0), n[6]);
  EXPECT_EQ(mark(1, 0), 8u);
  EXPECT_TREE_OK(tree);
}

} // namespace
