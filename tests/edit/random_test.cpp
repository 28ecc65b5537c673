// Random edits against an independent model: every add, move, extract,
// delete and barren removal is applied to the library's tree and to a plain
// tree of vectors; after each one the statuses, the add's result and the
// whole structure must agree, and the invariant checker must pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/test_helpers.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"

namespace {

// ---- The model ----

struct ModelNode {
  uint32_t level = 0;
  // Stays 0 for the root, since library indices start at 1 here; move relies on that to tell that
  // a destination has no parent.
  uint32_t parent = 0;
  bool placed = false; // in the tree (the root always is)
  std::vector<uint32_t> children;
};

// Indices the library created, in order, as its node-created notification
// reported them: the model names its intermediates from these.
struct Created {
  CreatedNodes log;
  size_t used = 0; // how many the model has named
};

// The tree as plain vectors, with each edit written out the simple way:
// linear searches, no counts, no cached positions.
struct Model {
  std::vector<ModelNode> nodes;
  Created *created = nullptr;

  ModelNode &at(uint32_t i) {
    // Growing the vector relocates the nodes, so a reference from an earlier call holds only until
    // a higher index is asked for. Code that may meet a new index, such as add, keeps indices
    // instead of references.
    if (i >= nodes.size()) nodes.resize(i + 1);
    return nodes[i];
  }

  // Reads an outline as build_tree does: indices 1, 2, ... in pre-order.
  void load(const char *outline) {
    // Only single digits, parentheses and the order matter. "2(1(0 0 0) 1(0 0))" makes the root 1,
    // its children 2 and 6, and the pages 3 to 5 and 7 to 8. An opening parenthesis makes the last
    // node read the parent of what follows.
    uint32_t next = 1;
    std::vector<uint32_t> stack;
    uint32_t last = 0;
    for (const char *p = outline; *p; ++p) {
      if (*p >= '0' && *p <= '9') {
        last = next++;
        ModelNode &n = at(last);
        n.level = uint32_t(*p - '0');
        n.placed = true;
        if (!stack.empty()) {
          n.parent = stack.back();
          at(stack.back()).children.push_back(last);
        }
      } else if (*p == '(') {
        stack.push_back(last);
      } else if (*p == ')') {
        stack.pop_back();
      }
    }
  }

  // x must be listed under its parent; otherwise the result is the length of the list, not a
  // position.
  uint32_t slot(uint32_t x) {
    const std::vector<uint32_t> &c = at(at(x).parent).children;
    return uint32_t(std::find(c.begin(), c.end(), x) - c.begin());
  }

  void render(uint32_t x, std::string &out) {
    out += std::to_string(x);
    if (at(x).children.empty()) return;
    out += '(';
    for (size_t i = 0; i < at(x).children.size(); ++i) {
      if (i) out += ' ';
      render(at(x).children[i], out);
    }
    out += ')';
  }
  std::string shape() {
    std::string out;
    render(1, out);
    return out;
  }

  void preorder(uint32_t x, std::vector<uint32_t> &out) {
    out.push_back(x);
    for (uint32_t c : at(x).children) preorder(c, out);
  }
  std::vector<uint32_t> preorder() {
    std::vector<uint32_t> out;
    preorder(1, out);
    return out;
  }

  uint32_t pages() {
    uint32_t n = 0;
    for (uint32_t x : preorder()) n += at(x).level == 0;
    return n;
  }

  // Pre-order successor in the whole tree; 0 after the last node.
  uint32_t next(uint32_t x) {
    if (!at(x).children.empty()) return at(x).children[0];
    // Climbs until some ancestor, or x itself, has a later sibling; reaching the root means x was
    // on the last branch.
    for (; x != 1; x = at(x).parent) {
      const std::vector<uint32_t> &peers = at(at(x).parent).children;
      uint32_t s = slot(x);
      if (s + 1 < peers.size()) return peers[s + 1];
    }
    return 0;
  }

  // First node of level in x's sub-tree, in pre-order; 0 when none.
  uint32_t first_of_level(uint32_t x, uint32_t level) {
    if (at(x).level == level) return x;
    // Levels fall on the way down, so nothing below x can match and the search can stop here.
    if (at(x).level < level) return 0;
    for (uint32_t c : at(x).children) {
      if (uint32_t found = first_of_level(c, level)) return found;
    }
    return 0;
  }

  void insert(uint32_t parent, uint32_t slot, const std::vector<uint32_t> &run) {
    std::vector<uint32_t> &c = at(parent).children;
    c.insert(c.begin() + slot, run.begin(), run.end());
    for (uint32_t x : run) {
      at(x).parent = parent;
      at(x).placed = true;
    }
  }
  // The removed nodes keep their parent and placed fields, so each caller must follow up with
  // insert or drop.
  std::vector<uint32_t> take(uint32_t parent, uint32_t slot, uint32_t n) {
    std::vector<uint32_t> &c = at(parent).children;
    std::vector<uint32_t> run(c.begin() + slot, c.begin() + slot + n);
    c.erase(c.begin() + slot, c.begin() + slot + n);
    return run;
  }
  void drop(uint32_t x) {
    at(x).placed = false;
    for (uint32_t c : at(x).children) drop(c);
  }

  // The next intermediate the library made; it must have the asked level.
  uint32_t intermediate(uint32_t level) {
    if (created->used >= created->log.indices.size()) {
      ADD_FAILURE() << "the library made no intermediate of level " << level;
      return 0;
    }
    uint32_t index = created->log.indices[created->used];
    uint32_t madeLevel = created->log.levels[created->used++];
    EXPECT_EQ(madeLevel, level);
    at(index).level = level;
    return index;
  }

  // The level of node against that of ref picks the case: lower goes below ref as first child,
  // equal goes right after it, higher splits the branch that holds ref. A refusal can come after
  // intermediates were already inserted, and they stay, with the result still 0.
  int32_t add(uint32_t ref, uint32_t node, uint32_t *result) {
    *result = 0;
    uint32_t r = at(ref).level, n = at(node).level;
    if (node == 1 || at(node).placed) return ZOTREE_E_PARAM;
    if (n < r) {
      uint32_t cur = ref;
      for (uint32_t v = r - 1; v > n; --v) {
        // With ref at level 3 and a page to add, the level-2 intermediate is inserted first and
        // only then does level 1 refuse, so the tree has changed despite the error.
        if (v == 1) return ZOTREE_E_PARAM; // the pool makes no level-1 branch
        uint32_t x = intermediate(v);
        insert(cur, 0, {x});
        cur = x;
      }
      insert(cur, 0, {node});
      *result = node;
      return 0;
    }
    if (n == r) {
      if (ref == 1) return ZOTREE_E_PARAM;
      insert(at(ref).parent, slot(ref) + 1, {node});
      *result = node;
      return 0;
    }
    // cur climbs from ref to level n - 1. Where the successor lies below level v, a new
    // intermediate takes over the siblings that follow cur, by a recursive add one level up. With
    // no successor nothing follows ref, so the climb needs no intermediates.
    uint32_t first = 0, cur = ref;
    if (uint32_t succ = next(ref)) {
      for (uint32_t v = r + 1; v < n; ++v) {
        if (v > at(succ).level) {
          if (v == 1) return ZOTREE_E_PARAM;
          uint32_t x = intermediate(v), ignored = 0;
          int32_t status = add(cur, x, &ignored);
          if (status != 0) return status;
          if (!first) first = x;
        }
        if (cur == 1) return ZOTREE_E_PATH;
        cur = at(cur).parent;
      }
    } else {
      for (uint32_t v = r; v + 1 < n; ++v) {
        if (cur == 1) return ZOTREE_E_PATH;
        cur = at(cur).parent;
      }
    }
    // A node one level above the root ends the climb with cur on the root; one at the root's own
    // level ends it with p there, and the root can have no sibling.
    if (cur == 1) return ZOTREE_E_PATH;
    uint32_t p = at(cur).parent;
    if (p == 1) return ZOTREE_E_PARAM;
    insert(at(p).parent, slot(p) + 1, {node});
    // The new node takes the children of p that follow cur. Adding a level-1 node after page 3 in
    // 1(2(3 4 5) 6(7 8)) leaves 3 under node 2 and puts 4 and 5 under the new node.
    uint32_t k = slot(cur);
    insert(node, 0, take(p, k + 1, uint32_t(at(p).children.size()) - (k + 1)));
    *result = first ? first : node;
    return 0;
  }

  // The order of the tests decides which status comes back: a count of 0 succeeds only once the
  // levels have been accepted.
  int32_t move(uint32_t dest, uint32_t src, uint32_t count) {
    if (src == dest) return ZOTREE_E_PARAM;
    uint32_t ls = at(src).level, ld = at(dest).level;
    uint32_t target = 0;
    if (ld == ls) {
      target = at(dest).parent;
      if (target == 0) return ZOTREE_E_PARAM;
    } else {
      // A destination of another level receives the run at the front of its first descendant, or
      // itself, one level above src.
      target = first_of_level(dest, ls + 1);
      if (target == 0) return ZOTREE_E_PATH;
    }
    if (src == 1) return ZOTREE_E_PARAM;
    if (count == 0) return 0;
    uint32_t ps = at(src).parent, s = slot(src);
    // The run stops at the last sibling: count 4 from the second of three children moves two.
    uint32_t n = std::min<uint32_t>(count, uint32_t(at(ps).children.size()) - s);
    std::vector<uint32_t> run = take(ps, s, n);
    uint32_t to = 0;
    if (ld == ls) {
      // A destination inside the run has left the list with it, so the run goes back to its old
      // place before the refusal.
      if (std::find(run.begin(), run.end(), dest) != run.end()) {
        insert(ps, s, run);
        return ZOTREE_E_STALE;
      }
      // Taken after the removal, because the run may come from the same list: moving 3 after 5 in
      // (3 4 5) finds 5 at slot 1 of (4 5) and inserts at 2.
      to = slot(dest) + 1;
    }
    insert(target, to, run);
    return int32_t(n);
  }

  int32_t extract(uint32_t node) {
    if (node == 1 || slot(node) == 0) return ZOTREE_E_PATH;
    uint32_t parent = at(node).parent;
    uint32_t prev = at(parent).children[slot(node) - 1];
    if (!at(node).children.empty()) {
      if (at(prev).children.empty()) return ZOTREE_E_PATH;
      std::vector<uint32_t> run = at(node).children;
      // Cleared before drop, which would otherwise mark the children just handed to prev as no
      // longer placed.
      at(node).children.clear();
      insert(prev, uint32_t(at(prev).children.size()), run);
    }
    take(parent, slot(node), 1);
    drop(node);
    return 0;
  }

  // The result counts only the listed siblings, not their descendants. The zero test comes first,
  // so a count of 0 succeeds even on the root.
  int32_t remove(uint32_t node, uint32_t count) {
    if (count == 0) return 0;
    if (node == 1) return ZOTREE_E_PATH;
    uint32_t parent = at(node).parent, s = slot(node);
    uint32_t n = std::min<uint32_t>(count, uint32_t(at(parent).children.size()) - s);
    for (uint32_t x : take(parent, s, n)) drop(x);
    return int32_t(n);
  }

  int32_t remove_if_barren(uint32_t node) {
    if (node == 1) return ZOTREE_E_PATH;
    if (at(node).level == 0 || !at(node).children.empty()) return ZOTREE_E_NODELETE;
    // Taking a node out may leave its parent childless, so the loop goes on upward until a node
    // still has children or the root is reached, which stays even when empty.
    while (node != 1 && at(node).level != 0 && at(node).children.empty()) {
      uint32_t parent = at(node).parent;
      take(parent, slot(node), 1);
      drop(node);
      node = parent;
    }
    return 0;
  }
};

// ---- The run ----

struct Tally {
  uint32_t adds = 0, moves = 0, extracts = 0, deletes = 0, barren = 0, refused = 0;
};

// Returns void because the fatal ASSERT macros need it; they stop the run at the first difference,
// after which further comparisons would mean little.
void run_random_edits(const char *outline, uint32_t seed, uint32_t operations) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  build_tree(tree, outline);
  Created created;
  watch_created(tree, &created.log);
  Model model;
  model.created = &created;
  model.load(outline);
  // Later comparisons are by index, so both sides must number the starting nodes alike.
  ASSERT_EQ(shape(tree), model.shape());
  const uint32_t rootLevel = model.at(1).level;

  // The standard fixes this generator's output for a given seed, and the draws use plain
  // remainders instead of library distributions, whose results may differ between implementations.
  std::mt19937 rng(seed);
  auto pick = [&](const std::vector<uint32_t> &from) { return from[rng() % from.size()]; };
  Tally tally;
  for (uint32_t op = 0; op < operations; ++op) {
    std::vector<uint32_t> nodes = model.preorder();
    std::vector<uint32_t> leaves;
    for (uint32_t x : nodes) {
      if (model.at(x).level == 0) leaves.push_back(x);
    }
    // pick divides by the size of the list, so it must not get an empty one; nodes always holds at
    // least the root.
    if (leaves.empty()) leaves = nodes;
    uint32_t choice = rng() % 100;
    // Turns adds into deletes: 20 becomes 85. Below 20 nodes, the next line turns extracts,
    // deletes and barren removals into adds: 70 becomes 25 and 99 becomes 9.
    if (nodes.size() > 200 && choice < 45) choice = 80 + choice % 15; // shrink
    if (nodes.size() < 20 && choice >= 70) choice %= 45;              // grow
    std::string what;
    int32_t got = 0, want = 0;
    if (choice < 45) {
      uint32_t ref = pick(nodes), node = 0;
      uint32_t r = rng() % 100;
      if (r < 3) {
        node = pick(nodes); // already listed: refused
      } else {
        // Draws 3 to 7 ask for the root's level, or one above it when odd, which add must refuse;
        // the rest stay below the root.
        uint32_t level = r < 8 ? rootLevel + (r & 1) : rng() % rootLevel;
        node = free_node(tree, level);
        model.at(node).level = level;
      }
      what = "add " + std::to_string(node) + " after " + std::to_string(ref);
      // The log must hold this add's intermediates alone, as the model reads it from the start.
      created.log.clear();
      created.used = 0;
      // Starts nonzero so that a refused add that fails to write 0 shows up against the model.
      uint32_t result = 77, expected = 0;
      got = ZoTreeNodeAdd(tree, ref, node, &result);
      want = model.add(ref, node, &expected);
      EXPECT_EQ(result, expected) << what;
      EXPECT_EQ(created.used, created.log.indices.size()) << what;
      tally.adds += got == 0;
    } else if (choice < 70) {
      uint32_t src = rng() % 50 ? pick(std::vector<uint32_t>(nodes.begin() + 1, nodes.end())) : 1;
      uint32_t dest = pick(nodes);
      uint32_t c = rng() % 20;
      // Of 20 draws, one gives 0, eleven give 1 and the other eight spread over 1 to 4, often more
      // than the siblings left.
      uint32_t count = c == 0 ? 0 : c < 12 ? 1 : c % 4 + 1;
      what = "move " + std::to_string(src) + " x" + std::to_string(count) + " to " + std::to_string(dest);
      got = ZoTreeNodeMoveEx(tree, dest, src, count);
      want = model.move(dest, src, count);
      tally.moves += got > 0;
    } else if (choice < 80) {
      uint32_t node = pick(nodes);
      what = "extract " + std::to_string(node);
      got = ZoTreeNodeExtract(tree, node);
      want = model.extract(node);
      tally.extracts += got == 0;
    } else if (choice < 95) {
      // Mostly pages, so that whole sub-trees do not vanish too often.
      uint32_t node = pick(rng() % 3 ? leaves : nodes), count = rng() % 4;
      what = "delete " + std::to_string(node) + " x" + std::to_string(count);
      got = ZoTreeNodeDelete(tree, node, count);
      want = model.remove(node, count);
      tally.deletes += got > 0;
    } else {
      uint32_t node = pick(nodes);
      what = "barren " + std::to_string(node);
      got = ZoTreeNodeDelIfBarren(tree, node);
      want = model.remove_if_barren(node);
      tally.barren += got == 0;
    }
    tally.refused += got < 0;
    what = "op " + std::to_string(op) + ": " + what;
    ASSERT_EQ(got, want) << what;
    ASSERT_EQ(check_tree(tree), "") << what;
    // Compared after refusals too, since a refused add may still have changed the tree.
    ASSERT_EQ(shape(tree), model.shape()) << what;
    uint32_t pages = 0;
    ASSERT_EQ(ZoTreeTotalCounts(tree, 1, 0, &pages), 0);
    ASSERT_EQ(pages, model.pages()) << what;
    if (op % 64 == 0) {
      ASSERT_EQ(walk(tree), model.preorder()) << what;
    }
  }
  // Every kind of edit really happened, and many were refused.
  EXPECT_GT(tally.adds, operations / 10);
  // At 10000 operations this asks for more than 500 moves. The limits guard against a run that
  // passes because nearly everything was refused.
  EXPECT_GT(tally.moves, operations / 20);
  EXPECT_GT(tally.extracts, operations / 100);
  EXPECT_GT(tally.deletes, operations / 20);
  EXPECT_GT(tally.barren, 0u);
  EXPECT_GT(tally.refused, operations / 20);
  ZoTreeDone(tree);
}

constexpr uint32_t kOperations = 10000;

TEST(EditRandom, RootLevel2) { run_random_edits("2(1(0 0 0) 1(0 0))", 20240601, kOperations); }

// The lowest root under which an add can leave an intermediate in the tree, as the pool makes none
// at level 1.
TEST(EditRandom, RootLevel3) { run_random_edits("3(2(1(0 0) 1(0)) 2(1(0)))", 7, kOperations); }

// The lowest root where a rising add can succeed with an intermediate made, so that its result is
// not the node itself: adding level 3 after node 4, whose successor is page 5, first makes a
// level-2 node.
TEST(EditRandom, RootLevel4) { run_random_edits("4(3(2(1(0 0)) 2(1(0))) 3(2(1(0))))", 424242, kOperations); }

} // namespace
