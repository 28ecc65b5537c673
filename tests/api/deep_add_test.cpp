// ZoDeepNodeAdd: adding below any branch of a deep tree, every intermediate
// made first (level-1 ones through the restore of ZoDeepNodeNew), and every
// failure undone: after it the shape, every count and the tree's soundness
// are as before, and the node can be added again.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"
#include "wvtreen_deep.h"

namespace {

// Destroys the tree at the end of a test, on ASSERT paths too.
struct Owned {
  ZoTree *tree = nullptr;
  ~Owned() { ZoTreeDone(tree); }
};

// A tree of the outline in a fresh handle.
void build(Owned &owned, const char *outline, std::vector<uint32_t> *nodes = nullptr) {
  ASSERT_EQ(ZoTreeNew(&owned.tree), 0);
  std::vector<uint32_t> made = build_tree(owned.tree, outline);
  if (nodes) *nodes = made;
}

uint32_t root_level(ZoTree *tree) {
  uint8_t level = 0;
  EXPECT_EQ(ZoTreeGetLevel(tree, 1, &level), 0);
  return level;
}

// The shape and, per level, the root's counts: what a failed add must leave.
std::string shape_and_counts(ZoTree *tree) {
  std::string out = shape(tree);
  for (uint32_t l = 0; l < root_level(tree); ++l) {
    uint32_t count = 0;
    EXPECT_EQ(ZoTreeTotalCounts(tree, 1, int32_t(l), &count), 0);
    out += ' ';
    out += std::to_string(count); // (not " " + ...: GCC 12's -Wrestrict misfires on it)
  }
  return out;
}

// The shape with every index at or above first (the nodes an add made)
// written as '+': comparable across runs that spent different indices.
std::string shape_made(ZoTree *tree, uint32_t first) {
  std::string in = shape(tree), out;
  std::regex number("[0-9]+");
  auto it = std::sregex_iterator(in.begin(), in.end(), number);
  size_t at = 0;
  for (; it != std::sregex_iterator(); ++it) {
    out += in.substr(at, size_t(it->position()) - at);
    out += std::stoul(it->str()) >= first ? std::string("+") : it->str();
    at = size_t(it->position() + it->length());
  }
  return out + in.substr(at);
}

uint32_t new_node(ZoTree *tree, uint32_t level) {
  uint32_t node = 0;
  EXPECT_EQ(ZoDeepNodeNew(tree, level, &node), 0) << level;
  return node;
}

TEST(DeepAdd, APageBelowADeepRoot) {
  // Before: ZoTreeNodeAdd fails for want of the level-1 intermediate and
  // leaves the level-2 one behind.
  {
    Owned t;
    ASSERT_EQ(ZoDeepTreeNew(&t.tree, 3), 0);
    uint32_t page = new_node(t.tree, 0), result = 99;
    EXPECT_EQ(ZoTreeNodeAdd(t.tree, 1, page, &result), ZOTREE_E_PARAM);
    EXPECT_EQ(shape(t.tree), "1(3)") << "the C add keeps the level-2 branch it made";
  }
  Owned t;
  ASSERT_EQ(ZoDeepTreeNew(&t.tree, 3), 0);
  uint32_t page = new_node(t.tree, 0), result = 0;
  ASSERT_EQ(page, 2u);
  ASSERT_EQ(ZoDeepNodeAdd(t.tree, 1, page, &result), 0);
  EXPECT_EQ(shape(t.tree), "1(3(4(2)))");
  EXPECT_EQ(result, page) << "as ZoTreeNodeAdd gives it in the lower case: the node";
  uint8_t level = 0;
  ASSERT_EQ(ZoTreeGetLevel(t.tree, 3, &level), 0);
  EXPECT_EQ(level, 2u);
  ASSERT_EQ(ZoTreeGetLevel(t.tree, 4, &level), 0);
  EXPECT_EQ(level, 1u);
  EXPECT_TREE_OK(t.tree);
  // And on: a page of its own section, a deeper root, every level between.
  for (uint32_t rootLevel : {2u, 5u, 9u}) {
    Owned d;
    ASSERT_EQ(ZoDeepTreeNew(&d.tree, rootLevel), 0);
    for (uint32_t l = 0; l < rootLevel; ++l) {
      uint32_t n = new_node(d.tree, l);
      ASSERT_EQ(ZoDeepNodeAdd(d.tree, 1, n, nullptr), 0) << rootLevel << " " << l;
      EXPECT_TREE_OK(d.tree);
    }
    // Each add below the root opened a chain from the root down to its node.
    for (uint32_t l = 0; l < rootLevel; ++l) {
      uint32_t count = 0;
      ASSERT_EQ(ZoTreeTotalCounts(d.tree, 1, int32_t(l), &count), 0);
      EXPECT_EQ(count, l + 1) << rootLevel << " " << l;
    }
  }
}

TEST(DeepAdd, HigherAfterAPageWithLaterPeers) {
  // A level-2 node after the first page of "3(2(1(0 0 0)))": the level-1
  // intermediate takes the later pages, the node takes it.
  Owned t;
  build(t, "3(2(1(0 0 0)))");
  ASSERT_EQ(shape(t.tree), "1(2(3(4 5 6)))");
  uint32_t node = new_node(t.tree, 2), result = 0;
  uint32_t before = 0;
  EXPECT_EQ(ZoTreeNodeAdd(t.tree, 4, node, &before), ZOTREE_E_PARAM) << "the C add cannot";
  EXPECT_EQ(shape(t.tree), "1(2(3(4 5 6)))");
  ASSERT_EQ(ZoDeepNodeAdd(t.tree, 4, node, &result), 0);
  EXPECT_EQ(shape(t.tree), "1(2(3(4)) 7(8(5 6)))");
  EXPECT_EQ(result, 8u);
  EXPECT_TREE_OK(t.tree);
  std::vector<uint32_t> order = preorder_model(t.tree);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 4, 7, 8, 5, 6})) << "node right after the page";
}

// Every reference and level on copies of one outline: wherever ZoTreeNodeAdd
// succeeds, ZoDeepNodeAdd does the same (shape, result); where it fails,
// ZoDeepNodeAdd either succeeds with a sound tree holding the node after
// the reference, or fails with the same status and nothing changed.
TEST(DeepAdd, AgreesWithTheCAddWhereverThatWorks) {
  const char *outlines[] = {"4(3(2(1(0 0) 1(0)) 2(1(0 0 0))) 3(2 2(1)))", "2(1(0 0) 1 1(0 0))",
                            "5(4(3(2(1(0 0)))) 4(3(2(1(0)) 2)))", "1(0 0 0)"};
  int agreed = 0, deeper = 0;
  for (const char *outline : outlines) {
    Owned probe;
    std::vector<uint32_t> nodes;
    build(probe, outline, &nodes);
    const uint32_t top = root_level(probe.tree);
    for (uint32_t reference : nodes) {
      for (uint32_t level = 0; level <= top + 1; ++level) {
        Owned a, b;
        build(a, outline);
        build(b, outline);
        const std::string start = shape_and_counts(b.tree);
        uint32_t na = 0, nb = 0;
        if (level <= 255) {
          na = new_node(a.tree, level);
          nb = new_node(b.tree, level);
        }
        uint32_t ra = 77, rb = 77;
        int32_t sa = ZoTreeNodeAdd(a.tree, reference, na, &ra);
        int32_t sb = ZoDeepNodeAdd(b.tree, reference, nb, &rb);
        SCOPED_TRACE(std::string(outline) + " ref " + std::to_string(reference) + " level " +
                     std::to_string(level));
        EXPECT_TREE_OK(b.tree);
        if (sa == 0) {
          EXPECT_EQ(sb, 0);
          EXPECT_EQ(shape(b.tree), shape(a.tree));
          EXPECT_EQ(rb, ra);
          ++agreed;
        } else if (sb == 0) {
          // Only for want of a level-1 intermediate.
          EXPECT_EQ(sa, ZOTREE_E_PARAM);
          std::vector<uint32_t> order = preorder_model(b.tree);
          size_t at = 0;
          while (at < order.size() && order[at] != reference) ++at;
          ASSERT_LT(at + 1, order.size());
          bool follows = false;
          for (size_t i = at + 1; i < order.size() && order[i] > nodes.back(); ++i) follows |= order[i] == nb;
          EXPECT_TRUE(follows) << "node among the new nodes right after the reference: " << shape(b.tree);
          ++deeper;
        } else {
          // Above the root's level the C add may first refuse the level-1
          // intermediate it would need; ZoDeepNodeAdd says ZOTREE_E_PATH.
          if (!(sa == ZOTREE_E_PARAM && sb == ZOTREE_E_PATH && level > top)) {
            EXPECT_EQ(sb, sa);
          }
          EXPECT_EQ(rb, 0u);
          EXPECT_EQ(shape_and_counts(b.tree), start);
        }
      }
    }
  }
  EXPECT_GT(agreed, 40);
  EXPECT_GT(deeper, 5);
}

TEST(DeepAdd, RefusesWhatTheCAddRefusesWithNothingMade) {
  Owned t;
  build(t, "3(2(1(0 0)))");
  const std::string start = shape_and_counts(t.tree);
  uint32_t result = 5;
  EXPECT_EQ(ZoDeepNodeAdd(t.tree, 1, 4, &result), ZOTREE_E_PARAM) << "a placed page";
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(ZoDeepNodeAdd(t.tree, 4, 1, &result), ZOTREE_E_PARAM) << "the root";
  uint32_t branch = new_node(t.tree, 3);
  EXPECT_EQ(ZoDeepNodeAdd(t.tree, 4, branch, &result), ZOTREE_E_PARAM) << "the root's level";
  uint32_t high = new_node(t.tree, 4);
  EXPECT_EQ(ZoDeepNodeAdd(t.tree, 4, high, &result), ZOTREE_E_PATH) << "above the root's level";
  EXPECT_EQ(shape_and_counts(t.tree), start);
  uintptr_t mark = 0;
  ASSERT_EQ(ZoTreeGet(t.tree, ZOTREE_ATTR_HIGH_WATER, &mark), 0);
  uint32_t next = new_node(t.tree, 0);
  EXPECT_EQ(next, high + 1) << "no intermediate was drawn for a refusal";
  EXPECT_TREE_OK(t.tree);
}

// A case of the sweep: an outline, a reference and the new node's level.
struct SweepCase {
  const char *outline;
  uint32_t reference; // index in the built tree
  uint32_t level;
  bool allocates; // false: the child lists have room, nothing is allocated
};

// Each allocation of the add fails in turn; every failure leaves the shape
// and counts as they were and a sound tree, and the same node then goes in
// as a clean run puts it.
TEST(DeepAddSlow, EveryAllocationFailureLeavesTheTreeAsItWas) {
  const SweepCase cases[] = {
      {"4", 1, 0, true},                    // a chain of three, level 1 included
      {"3(2(1(0 0 0)))", 4, 2, true},       // a level-1 intermediate, splits at two levels
      {"4(3(2(1(0 0) 1(0))))", 5, 3, true}, // intermediates of levels 1 and 2
      {"3(2(1(0 0 0)) 2)", 5, 1, true},     // higher by one: a split, no intermediate
      {"2(1(0 0) 1)", 3, 0, false},         // equal
      {"3(2(1) 2)", 2, 0, true},            // lower by two: one level-1 intermediate
      {"3(2 2)", 3, 1, false},              // lower by one
  };
  for (const SweepCase &c : cases) {
    SCOPED_TRACE(std::string(c.outline) + " ref " + std::to_string(c.reference) + " level " +
                 std::to_string(c.level));
    // The clean run.
    std::string expected;
    uint32_t firstNew = 0;
    {
      Owned t;
      build(t, c.outline);
      uint32_t node = new_node(t.tree, c.level);
      firstNew = node;
      ASSERT_EQ(ZoDeepNodeAdd(t.tree, c.reference, node, nullptr), 0);
      expected = shape_made(t.tree, firstNew);
    }
    uint32_t failures = 0;
    for (uint32_t n = 1;; ++n) {
      ASSERT_LT(n, 2000u);
      Owned t;
      build(t, c.outline);
      uint32_t node = new_node(t.tree, c.level);
      ASSERT_EQ(node, firstNew);
      const std::string start = shape_and_counts(t.tree);
      uint32_t result = 77;
      fault_arm(n);
      int32_t status = ZoDeepNodeAdd(t.tree, c.reference, node, &result);
      const bool fired = fault_fired();
      fault_disarm();
      SCOPED_TRACE("allocation " + std::to_string(n));
      if (!fired) {
        ASSERT_EQ(status, 0);
        EXPECT_EQ(shape_made(t.tree, firstNew), expected);
        break;
      }
      EXPECT_TREE_OK(t.tree);
      if (status == 0) {
        // The failure fell on a step that has no effect on the outcome.
        EXPECT_EQ(shape_made(t.tree, firstNew), expected);
        continue;
      }
      ++failures;
      EXPECT_EQ(status, ZOTREE_E_NOMEM);
      EXPECT_EQ(result, 0u);
      EXPECT_EQ(shape_and_counts(t.tree), start);
      // The node is still free, and goes in now.
      ASSERT_EQ(ZoDeepNodeAdd(t.tree, c.reference, node, nullptr), 0);
      EXPECT_EQ(shape_made(t.tree, firstNew), expected);
      EXPECT_TREE_OK(t.tree);
    }
    if (c.allocates) {
      EXPECT_GT(failures, 0u) << "the add allocates";
    }
  }
}

} // namespace
