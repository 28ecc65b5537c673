// ZoTreeNodeAdd and ZoTreeInsert: the three cases, intermediates and the
// split, the result rules, refusals, and every allocation failure.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "edit/children.h"
#include "platform/alloc.h"
#include "store/node_access.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"

namespace {

// Replaces each capital letter of pattern by the index it names.
std::string fill(const std::string &pattern, const std::map<char, uint32_t> &names) {
  std::string out;
  for (char c : pattern) {
    auto it = names.find(c);
    out += it == names.end() ? std::string(1, c) : std::to_string(it->second);
  }
  return out;
}

struct EditAdd : BothWaysTreeTest {};

// ---- Higher nodes that split what held the reference ----

TEST_P(EditAdd, HigherNodeSplitsWithoutIntermediate) {
  // A: B (D: p1 p2, F: p3); E of level 2 after p2.
  build_tree(tree, "3(2(1(0 0) 1(0)))"); // A1 B2 D3 p1=4 p2=5 F6 p3=7
  uint32_t e = free_node(tree, 2), result = 77;
  ASSERT_EQ(ZoTreeNodeAdd(tree, 5, e, &result), 0);
  EXPECT_EQ(result, e);
  EXPECT_EQ(shape(tree), fill("1(2(3(4 5)) E(6(7)))", {{'E', e}}));
  EXPECT_EQ(walk(tree), (std::vector<uint32_t>{1, 2, 3, 4, 5, e, 6, 7}));
  EXPECT_EQ(preorder_model(tree), walk(tree));
  EXPECT_TREE_OK(tree);
}

TEST_P(EditAdd, HigherNodeSplitsThroughIntermediate) {
  // A: B (D (H: p1 p2, F)); E of level 3 after p2 makes Y of level 2.
  build_tree(tree, "4(3(2(1(0 0) 1)))"); // A1 B2 D3 H4 p1=5 p2=6 F7
  uint32_t e = free_node(tree, 3), result = 77;
  CreatedNodes created;
  watch_created(tree, &created);
  ASSERT_EQ(ZoTreeNodeAdd(tree, 6, e, &result), 0);
  ASSERT_EQ(created.indices.size(), 1u);
  uint32_t y = created.indices[0];
  EXPECT_EQ(result, y);
  EXPECT_EQ(shape(tree), fill("1(2(3(4(5 6))) E(Y(7)))", {{'E', e}, {'Y', y}}));
  EXPECT_EQ(walk(tree), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, e, y, 7}));
  EXPECT_EQ(preorder_model(tree), walk(tree));
  EXPECT_TREE_OK(tree);
}

// ---- The three cases ----

struct AddCase {
  const char *outline;
  uint32_t reference;
  uint32_t level;     // of the new node N
  const char *expect; // N: the new node, I: the one intermediate made
  size_t made;        // intermediates created
  bool resultIsI;     // result is the intermediate rather than N
};

TEST_P(EditAdd, PlacesByLevels) {
  const AddCase cases[] = {
      // A page after a page: next slot, later pages move up.
      {"2(1(0 0 0))", 3, 0, "1(2(3 N 4 5))", 0, false},
      // A page after a branch: its first child.
      {"2(1(0 0 0))", 2, 0, "1(2(N 3 4 5))", 0, false},
      // A branch after a branch of its own level.
      {"2(1(0) 1(0))", 2, 1, "1(2(3) N 4(5))", 0, false},
      // Below, through a new first child for the skipped level.
      {"3(2(1(0)))", 1, 1, "1(I(N) 2(3(4)))", 1, false},
      {"4(3(2(1(0))))", 2, 2, "1(2(N 3(4(5))))", 0, false},
      // Higher after the last node of the tree: no successor, nothing moves,
      // no intermediate even though a level is skipped.
      {"3(2(1(0)))", 4, 2, "1(2(3(4)) N)", 0, false},
      // Higher after a childless node that, like its ancestors below N, is a
      // last child: the successor stands at N's level, nothing to split.
      {"3(2(1(0)) 2(1))", 4, 2, "1(2(3(4)) N 5(6))", 0, false},
      {"3(2(1(0) 1))", 5, 2, "1(2(3(4) 5) N)", 0, false},
      // Higher after a page with later pages: they move under N.
      {"2(1(0 0 0))", 3, 1, "1(2(3) N(4 5))", 0, false},
      // Higher after a node with children: an intermediate at every level
      // between; as last child, the lowest intermediate stays empty.
      {"4(3(2(1(0))))", 4, 3, "1(2(3(4(5))) N(I))", 1, true},
      // The same with a later peer: it moves under the intermediate.
      {"4(3(2(1(0) 1)))", 4, 3, "1(2(3(4(5))) N(I(6)))", 1, true},
  };
  for (const AddCase &c : cases) {
    SCOPED_TRACE(std::string(c.outline) + " after " + std::to_string(c.reference));
    ZoTree *t = nullptr;
    ASSERT_EQ(new_tree(&t), 0);
    build_tree(t, c.outline);
    uint32_t node = free_node(t, c.level), result = 0;
    CreatedNodes created;
    watch_created(t, &created);
    EXPECT_EQ(ZoTreeNodeAdd(t, c.reference, node, &result), 0);
    ASSERT_EQ(created.indices.size(), c.made);
    uint32_t made = c.made ? created.indices[0] : 0;
    EXPECT_EQ(result, c.resultIsI ? made : node);
    EXPECT_EQ(shape(t), fill(c.expect, {{'N', node}, {'I', made}}));
    EXPECT_EQ(preorder_model(t), walk(t));
    EXPECT_EQ(check_tree(t), "");
    ZoTreeDone(t);
  }
}

TEST_P(EditAdd, InsertAdvancesItsPosition) {
  build_tree(tree, "2(1)"); // 1 2
  uint32_t pos = 2;
  uint32_t a = free_node(tree, 0), b = free_node(tree, 0);
  ASSERT_EQ(ZoTreeInsert(tree, &pos, a), 0);
  EXPECT_EQ(pos, a);
  ASSERT_EQ(ZoTreeInsert(tree, &pos, b), 0);
  EXPECT_EQ(pos, b);
  EXPECT_EQ(shape(tree), fill("1(2(A B))", {{'A', a}, {'B', b}}));
  EXPECT_EQ(ZoTreeInsert(tree, nullptr, b), ZOTREE_E_PARAM);

  // In the higher case the position lands on the intermediate.
  ZoTree *t = nullptr;
  ASSERT_EQ(new_tree(&t), 0);
  build_tree(t, "4(3(2(1(0 0) 1)))");
  uint32_t e = free_node(t, 3);
  pos = 6;
  ASSERT_EQ(ZoTreeInsert(t, &pos, e), 0);
  uint32_t y = 0;
  ASSERT_EQ(ZoTreeFindNode(t, e, 0, 2, &y), 0);
  EXPECT_EQ(pos, y);
  ZoTreeDone(t);
}

// ---- Refusals and the result rules ----

TEST_P(EditAdd, UnreadableNodesLeaveResultAlone) {
  build_tree(tree, "2(1(0))");
  uint32_t node = free_node(tree, 0), result = 77;
  EXPECT_EQ(ZoTreeNodeAdd(tree, 0, node, &result), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeNodeAdd(tree, 3, 0, &result), ZOTREE_E_PARAM);
  EXPECT_EQ(result, 77u);
  EXPECT_EQ(ZoTreeNodeAdd(nullptr, 3, node, &result), ZOTREE_E_PARAM);
  EXPECT_EQ(result, 77u);
  // A null result changes nothing else.
  EXPECT_EQ(ZoTreeNodeAdd(tree, 3, node, nullptr), 0);
  EXPECT_EQ(shape(tree), fill("1(2(3 N))", {{'N', node}}));
}

TEST_P(EditAdd, RefusalsChangeNothing) {
  struct Refusal {
    const char *outline;
    uint32_t reference, level;
    int32_t status;
  };
  const Refusal cases[] = {
      {"2(1(0))", 1, 2, ZOTREE_E_PARAM}, // beside the root, after the root
      {"2(1(0))", 3, 3, ZOTREE_E_PATH},  // above the root, nothing follows
      {"2(1(0))", 3, 2, ZOTREE_E_PARAM}, // root's level: P is the root
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(std::string(c.outline) + " level " + std::to_string(c.level));
    ZoTree *t = nullptr;
    ASSERT_EQ(new_tree(&t), 0);
    build_tree(t, c.outline);
    std::string before = shape(t);
    uint32_t node = free_node(t, c.level), result = 77;
    EXPECT_EQ(ZoTreeNodeAdd(t, c.reference, node, &result), c.status);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(shape(t), before);
    EXPECT_EQ(check_tree(t), "");
    ZoTreeDone(t);
  }
}

// A list holding the most children a list can hold takes no more: adding a
// page after one of its pages is refused, both ways, and changes nothing.
TEST_P(EditAdd, AFullListTakesNoMore) {
  std::vector<uint32_t> full;
  for (uint32_t i = 0; i < kMaxChildren; ++i) full.push_back(make_node(tree, 0));
  ASSERT_EQ(children_put(tree, 1, 0, kMaxChildren, full.data()), 0);
  uint32_t page = free_node(tree, 0), result = 77;
  EXPECT_EQ(ZoTreeNodeAdd(tree, full[kMaxChildren / 2], page, &result), ZOTREE_E_PARAM);
  EXPECT_EQ(result, 0u);
  uint32_t count = 0;
  ASSERT_EQ(ZoTreeTotalCounts(tree, 1, 0, &count), 0);
  EXPECT_EQ(count, kMaxChildren);
  uint32_t parent = 9;
  EXPECT_EQ(ZoTreeParent(tree, page, &parent), ZOTREE_E_PATH) << "the page stays in no list";
}

TEST_P(EditAdd, RefusesANodeThatIsAlreadyListed) {
  build_tree(tree, "2(1(0 0) 1(0))"); // 1 2(3 4) 5(6)
  std::string before = shape(tree);
  uint32_t result = 77;
  EXPECT_EQ(ZoTreeNodeAdd(tree, 6, 3, &result), ZOTREE_E_PARAM); // a placed page
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(ZoTreeNodeAdd(tree, 2, 5, &result), ZOTREE_E_PARAM); // a placed branch
  EXPECT_EQ(ZoTreeNodeAdd(tree, 2, 1, &result), ZOTREE_E_PARAM); // the root
  EXPECT_EQ(shape(tree), before);

  // Taken out by a delete: its old parent no longer lists it, so it is free.
  ASSERT_EQ(ZoTreeNodeDelete(tree, 3, 1), 1);
  ASSERT_EQ(ZoTreeNodeAdd(tree, 6, 3, &result), 0);
  EXPECT_EQ(shape(tree), "1(2(4) 5(6 3))");
  EXPECT_TREE_OK(tree);

  // Freed but still listed: the detached flag alone does not make it free.
  ZoTreeNodeFree(tree, 4);
  EXPECT_EQ(ZoTreeNodeAdd(tree, 6, 4, &result), ZOTREE_E_PARAM);
  EXPECT_EQ(shape(tree), "1(2(4) 5(6 3))");
}

TEST_P(EditAdd, PlacesARestoredNodeWhoseSavedParentDoesNotHoldIt) {
  build_tree(tree, "2(1(0) 1)"); // 1 2(3) 4
  // Saved parents: one absent from this tree, one present that lists other
  // children.
  for (uint32_t savedParent : {900u, 2u}) {
    uint32_t node = make_node(tree, 0);
    uint8_t *rec = nullptr;
    ASSERT_EQ(node_pin(tree, node, &rec), 0);
    rec_set_parent(rec, savedParent);
    rec_set_detached(rec, true);
    node_release(tree, node);
    uint32_t result = 0;
    ASSERT_EQ(ZoTreeNodeAdd(tree, 4, node, &result), 0);
    EXPECT_EQ(result, node);
  }
  EXPECT_TREE_OK(tree);
  uint32_t pages = 0;
  ASSERT_EQ(ZoTreeTotalCounts(tree, 4, 0, &pages), 0);
  EXPECT_EQ(pages, 2u);
}

// ---- Level-1 intermediates: the pool refuses level 1 ----

TEST_P(EditAdd, LevelOneIntermediateBelowKeepsTheHigherOnes) {
  build_tree(tree, "4(3)"); // 1 2
  uint32_t page = free_node(tree, 0), result = 77;
  CreatedNodes created;
  watch_created(tree, &created);
  EXPECT_EQ(ZoTreeNodeAdd(tree, 2, page, &result), ZOTREE_E_PARAM);
  EXPECT_EQ(result, 0u);
  // The level-2 intermediate was placed before the level-1 one was refused,
  // and stays; the page is in no child list.
  ASSERT_EQ(created.indices.size(), 1u);
  EXPECT_EQ(shape(tree), fill("1(2(Y))", {{'Y', created.indices[0]}}));
  uint32_t count = 0;
  ASSERT_EQ(ZoTreeTotalCounts(tree, 1, 2, &count), 0);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(ZoTreeTotalCounts(tree, 1, 0, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ZoTreeParent(tree, page, &result), ZOTREE_E_PATH);
  EXPECT_TREE_OK(tree);
}

TEST_P(EditAdd, LevelOneIntermediateAboveChangesNothing) {
  build_tree(tree, "3(2(1(0 0)))"); // 1 2 3 4 5
  std::string before = shape(tree);
  uint32_t node = free_node(tree, 2), result = 77;
  // The successor is a page, so the first intermediate would be of level 1.
  EXPECT_EQ(ZoTreeNodeAdd(tree, 4, node, &result), ZOTREE_E_PARAM);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(shape(tree), before);
  EXPECT_TREE_OK(tree);
}

// ---- Allocation failures ----

// Adds a new node of level to outline after reference with allocation n
// failing, for n = 1, 2, ... until one attempt never reaches the armed
// allocation, which must then succeed with the shape success. Each failed
// attempt must leave a sound tree in one of the allowed shapes (letters as
// in fill: N the new node, I the first intermediate) with result 0, and
// every node it created either in the tree or detached. Returns the
// patterns seen on failure.
std::set<std::string> fault_every_allocation(bool fast, const char *outline, uint32_t reference,
                                             uint32_t level, const std::set<std::string> &allowed,
                                             const char *success) {
  std::set<std::string> seen;
  for (uint32_t n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    ZoTree *t = nullptr;
    EXPECT_EQ(ZoTreeNew(&t), 0);
    fast_forms_set(t, fast);
    build_tree(t, outline);
    uint32_t node = free_node(t, level), result = 77;
    CreatedNodes created;
    watch_created(t, &created);
    fault_arm(n);
    int32_t status = ZoTreeNodeAdd(t, reference, node, &result);
    bool fired = fault_fired();
    fault_disarm();
    std::map<char, uint32_t> names{{'N', node}, {'I', created.indices.empty() ? 0 : created.indices[0]}};
    std::string now = shape(t);
    EXPECT_EQ(check_tree(t), "");
    // A failed allocation may be survived (a pool refill that got some
    // entries): then the add must have succeeded in full.
    if (!fired || status == 0) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(now, fill(success, names));
      ZoTreeDone(t);
      if (!fired) return seen;
      continue;
    }
    EXPECT_LT(status, 0);
    EXPECT_EQ(result, 0u);
    std::vector<uint32_t> order = preorder_model(t);
    std::set<uint32_t> listed(order.begin(), order.end());
    for (uint32_t made : created.indices) {
      if (!listed.count(made)) {
        EXPECT_TRUE(record_flags(t, made) & ZOTREE_FLAG_DETACHED) << made;
      }
    }
    std::string named;
    for (const std::string &pattern : allowed) {
      if (fill(pattern, names) == now) named = pattern;
    }
    EXPECT_FALSE(named.empty()) << now;
    seen.insert(named);
    ZoTreeDone(t);
  }
}

class EditAddFaults : public ::testing::TestWithParam<bool> {};

TEST_P(EditAddFaults, IntermediateWhoseSplitFailsIsTakenOutAgain) {
  // A: B (D (H: p1 p2, F)), E of level 3 after p2: Y is placed into B and takes F; then E is
  // placed into A and takes Y. Any of these steps may fail.
  const std::string unchanged = "1(2(3(4(5 6) 7)))";
  const std::string yPlaced = "1(2(3(4(5 6)) I(7)))";
  const std::string ePlaced = "1(2(3(4(5 6)) I(7)) N)";
  std::set<std::string> seen = fault_every_allocation(
      GetParam(), "4(3(2(1(0 0) 1)))", 6, 3, {unchanged, yPlaced, ePlaced}, "1(2(3(4(5 6))) N(I(7)))");
  EXPECT_EQ(seen, (std::set<std::string>{unchanged, yPlaced, ePlaced}));
}

TEST_P(EditAddFaults, SplitChildrenGoBackWhenTheyCannotMove) {
  // Taking 4 and 5 under the new branch must grow its child list: when
  // that fails they return to 2 at their old slot, and N stays placed.
  const std::string unchanged = "1(2(3 4 5))";
  const std::string nPlaced = "1(2(3 4 5) N)";
  std::set<std::string> seen =
      fault_every_allocation(GetParam(), "2(1(0 0 0))", 3, 1, {unchanged, nPlaced}, "1(2(3) N(4 5))");
  EXPECT_EQ(seen, (std::set<std::string>{unchanged, nPlaced}));
}

TEST_P(EditAddFaults, BelowChainFailsBeforeAnythingIsPlaced) {
  // The intermediate's own placement grows 2's list; nothing else allocates.
  std::set<std::string> seen =
      fault_every_allocation(GetParam(), "4(3(2))", 2, 1, {"1(2(3))"}, "1(2(I(N) 3))");
  EXPECT_EQ(seen.size(), 1u);
}

INSTANTIATE_BOTH_WAYS(EditAdd);
INSTANTIATE_BOTH_WAYS(EditAddFaults);

} // namespace
