// Page, in-level and visible-peer walks: each step checked against an
// outline read here independently of the library, for every top, level and
// view; the refusals of bad nodes, results and views; and slot failures.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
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

// ---- An outline read independently of the library ----

// Nodes of an outline numbered in pre-order, as build_tree numbers them.
struct Outline {
  std::vector<uint32_t> level;
  std::vector<int> parent;
  std::vector<std::vector<int>> children;
};

void skip_spaces(const char *&s) {
  while (*s == ' ') ++s;
}

int parse_node(const char *&s, Outline &o, int parent) {
  skip_spaces(s);
  uint32_t level = 0;
  while (std::isdigit(static_cast<unsigned char>(*s))) level = level * 10 + uint32_t(*s++ - '0');
  int me = int(o.level.size());
  o.level.push_back(level);
  o.parent.push_back(parent);
  o.children.emplace_back();
  if (parent >= 0) o.children[size_t(parent)].push_back(me);
  if (*s == '(') {
    ++s;
    for (skip_spaces(s); *s != ')'; skip_spaces(s)) parse_node(s, o, me);
    ++s;
  }
  return me;
}

Outline parse_outline(const char *text) {
  Outline o;
  parse_node(text, o, -1);
  return o;
}

// Pre-order of the outline's sub-tree at pos; mirrored takes children last
// to first, which turns "previous" questions into "next" ones.
void outline_preorder(const Outline &o, int pos, bool mirrored, std::vector<int> &out) {
  out.push_back(pos);
  const std::vector<int> &kids = o.children[size_t(pos)];
  for (size_t i = 0; i < kids.size(); ++i)
    outline_preorder(o, kids[mirrored ? kids.size() - 1 - i : i], mirrored, out);
}

// A tree built from an outline, with the outline kept beside it.
struct Walked {
  explicit Walked(const char *text) : outline(parse_outline(text)) {
    EXPECT_EQ(ZoTreeNew(&tree), 0);
    nodes = build_tree(tree, text);
    EXPECT_EQ(nodes.size(), outline.level.size());
    for (size_t i = 0; i < nodes.size(); ++i) pos[nodes[i]] = int(i);
    before = shape(tree);
  }
  ~Walked() {
    // Walks change nothing and leave nothing pinned.
    EXPECT_EQ(shape(tree), before);
    EXPECT_TRUE(no_pins(tree));
    EXPECT_TREE_OK(tree);
    ZoTreeDone(tree);
  }
  uint32_t level(uint32_t index) const { return outline.level[size_t(pos.at(index))]; }
  uint32_t max_level() const { return outline.level[0]; }

  Outline outline;
  ZoTree *tree = nullptr;
  std::vector<uint32_t> nodes;
  std::map<uint32_t, int> pos;
  std::string before;
};

// The step's status and result against expected, where 0 means the walk
// ends: ZOTREE_E_PATH with a result of 0.
void expect_step(int32_t status, uint32_t result, uint32_t expected) {
  if (expected == 0) {
    EXPECT_EQ(status, ZOTREE_E_PATH);
  } else {
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(result, expected);
}

constexpr uint32_t kUnset = 0xDEADBEEF;

// Shapes with empty branches at several levels, pageless branches and runs of
// pages across parents.
const char *const kOutlines[] = {
    "1",
    "1(0 0 0)",
    "2(1 1 1)",
    "2(1(0 0) 1 1(0))",
    "3(2(1(0 0) 1) 2 2(1 1(0 0 0)) 2(1(0)))",
    "4(3(2(1(0) 1) 2(1(0 0))) 3 3(2(1(0))) 3(2 2(1)))",
};

// ---- Page and in-level walks against the filtered pre-order ----

// The first (forward) or last (backward) node after or before order[i] whose
// level is t, or 0.
uint32_t filtered_neighbour(const Walked &w, const std::vector<uint32_t> &order, size_t i, uint32_t t,
                            bool forward) {
  if (forward) {
    for (size_t j = i + 1; j < order.size(); ++j)
      if (w.level(order[j]) == t) return order[j];
  } else {
    for (size_t j = i; j-- > 0;)
      if (w.level(order[j]) == t) return order[j];
  }
  return 0;
}

TEST(PageWalks, MatchTheFilteredPreorderOfEveryTop) {
  for (const char *text : kOutlines) {
    SCOPED_TRACE(text);
    Walked w(text);
    for (uint32_t top : w.nodes) {
      std::vector<uint32_t> order = preorder_model(w.tree, top);
      for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t node = order[i];
        SCOPED_TRACE(testing::Message() << "top " << top << " node " << node);
        uint32_t next = filtered_neighbour(w, order, i, 0, true);
        uint32_t prev = filtered_neighbour(w, order, i, 0, false);
        uint32_t r = kUnset;
        int32_t status = ZoTreeNextPageEx(w.tree, top, node, &r);
        expect_step(status, r, next);
        r = kUnset;
        status = ZoTreePrevPageEx(w.tree, top, node, &r);
        expect_step(status, r, prev);
        if (top != 1) continue;
        r = kUnset;
        status = ZoTreeNextPage(w.tree, node, &r);
        expect_step(status, r, next);
        r = kUnset;
        status = ZoTreePrevPage(w.tree, node, &r);
        expect_step(status, r, prev);
      }
    }
  }
}

TEST(LevelWalks, MatchTheFilteredPreorderOfEveryTopAndLevel) {
  for (const char *text : kOutlines) {
    SCOPED_TRACE(text);
    Walked w(text);
    for (uint32_t top : w.nodes) {
      std::vector<uint32_t> order = preorder_model(w.tree, top);
      for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t node = order[i];
        for (uint32_t t = 0; t <= w.max_level() + 1; ++t) {
          SCOPED_TRACE(testing::Message() << "top " << top << " node " << node << " level " << t);
          uint32_t next = filtered_neighbour(w, order, i, t, true);
          uint32_t prev = filtered_neighbour(w, order, i, t, false);
          // Only the low 8 bits of the level count.
          for (uint32_t asked : {t, t + 256, t | 0xFFFFFF00u}) {
            uint32_t r = kUnset;
            int32_t status = ZoTreeNextInLevelEx(w.tree, top, node, asked, &r);
            expect_step(status, r, next);
            r = kUnset;
            status = ZoTreePrevInLevelEx(w.tree, top, node, asked, &r);
            expect_step(status, r, prev);
          }
        }
        if (top != 1) continue;
        SCOPED_TRACE(testing::Message() << "plain, node " << node);
        uint32_t own = w.level(node);
        uint32_t r = kUnset;
        int32_t status = ZoTreeNextInLevel(w.tree, node, &r);
        expect_step(status, r, filtered_neighbour(w, order, i, own, true));
        r = kUnset;
        status = ZoTreePrevInLevel(w.tree, node, &r);
        expect_step(status, r, filtered_neighbour(w, order, i, own, false));
      }
    }
  }
}

// ---- Visible peers against the rule ----

// The visible peer of node within top as the rule puts it: the children of
// parents of hidden levels run together as one list of peers. The list
// lives in the frame F, the nearest ancestor (from the parent up) that is
// shown, the top node or the root. In F's pre-order (mirrored for the
// previous peer) the answer is the first node after node of node's level;
// nodes of lower levels belong to node's own sub-tree and are passed over;
// a higher, childless branch met first ends the list. 0 when there is none.
uint32_t model_visible_peer(const Walked &w, const ZoTreeView &view, uint32_t top, uint32_t node, bool next) {
  const Outline &o = w.outline;
  int n = w.pos.at(node);
  int t = w.pos.at(top);
  if (n == t || o.parent[size_t(n)] < 0) return 0;
  int frame = o.parent[size_t(n)];
  while (!shown(view, o.level[size_t(frame)]) && frame != t && o.parent[size_t(frame)] >= 0)
    frame = o.parent[size_t(frame)];
  std::vector<int> order;
  outline_preorder(o, frame, !next, order);
  size_t k = 0;
  while (order[k] != n) ++k;
  const uint32_t l = o.level[size_t(n)];
  for (++k; k < order.size(); ++k) {
    int x = order[k];
    if (o.level[size_t(x)] < l) continue;
    if (o.level[size_t(x)] == l) return w.nodes[size_t(x)];
    if (o.children[size_t(x)].empty()) return 0;
  }
  return 0;
}

// True when node lies in top's sub-tree of the outline.
bool within(const Walked &w, uint32_t top, uint32_t node) {
  for (int p = w.pos.at(node); p >= 0; p = w.outline.parent[size_t(p)])
    if (w.nodes[size_t(p)] == top) return true;
  return false;
}

std::vector<ZoTreeView> views_to_try() {
  std::vector<ZoTreeView> views;
  ZoTreeView base{};
  base.pagesPerRow = 1;
  views.push_back(base); // everything hidden
  ZoTreeView all = base;
  std::memset(all.levelShown, 1, sizeof all.levelShown);
  views.push_back(all);
  for (int l = 0; l < 5; ++l) {
    ZoTreeView only = base;
    only.levelShown[l] = 1;
    views.push_back(only);
    ZoTreeView allBut = all;
    allBut.levelShown[l] = 0;
    views.push_back(allBut);
  }
  return views;
}

TEST(VisiblePeers, MatchTheRuleForEveryViewTopAndNode) {
  const std::vector<ZoTreeView> views = views_to_try();
  for (const char *text : kOutlines) {
    SCOPED_TRACE(text);
    Walked w(text);
    for (size_t v = 0; v < views.size(); ++v) {
      const ZoTreeView &view = views[v];
      for (uint32_t top : w.nodes) {
        for (uint32_t node : w.nodes) {
          if (!within(w, top, node)) continue;
          SCOPED_TRACE(testing::Message() << "view " << v << " top " << top << " node " << node);
          uint32_t r = kUnset;
          int32_t status = ZoTreeNextVisiblePeerEx(w.tree, top, &view, node, &r);
          expect_step(status, r, model_visible_peer(w, view, top, node, true));
          r = kUnset;
          status = ZoTreePrevVisiblePeerEx(w.tree, top, &view, node, &r);
          expect_step(status, r, model_visible_peer(w, view, top, node, false));
          if (top != 1) continue;
          r = kUnset;
          status = ZoTreeNextVisiblePeer(w.tree, &view, node, &r);
          expect_step(status, r, model_visible_peer(w, view, 1, node, true));
          r = kUnset;
          status = ZoTreePrevVisiblePeer(w.tree, &view, node, &r);
          expect_step(status, r, model_visible_peer(w, view, 1, node, false));
        }
      }
    }
  }
}

// A few answers written out by hand, so the rule above is checked too.
TEST(VisiblePeers, HandCheckedLists) {
  ZoTreeView hidden{};
  ZoTreeView branchesShown{};
  branchesShown.levelShown[1] = 1;
  uint32_t r = 0;
  {
    // 1 root; 2 (pages 3 4); 5 empty; 6 (page 7)
    Walked w("2(1(0 0) 1 1(0))");
    EXPECT_EQ(ZoTreeNextVisiblePeer(w.tree, &hidden, 3, &r), 0);
    EXPECT_EQ(r, 4u);
    EXPECT_EQ(ZoTreeNextVisiblePeer(w.tree, &hidden, 4, &r), ZOTREE_E_PATH); // 5 has no pages
    EXPECT_EQ(ZoTreePrevVisiblePeer(w.tree, &hidden, 7, &r), ZOTREE_E_PATH);
    EXPECT_EQ(ZoTreeNextVisiblePeer(w.tree, &hidden, 5, &r), 0);
    EXPECT_EQ(r, 6u);
    EXPECT_EQ(ZoTreeNextVisiblePeer(w.tree, &hidden, 1, &r), ZOTREE_E_PATH); // the root
    EXPECT_EQ(r, 0u);
  }
  {
    // 1 root; 2 (pages 3 4); 5 (page 6)
    Walked w("2(1(0 0) 1(0))");
    EXPECT_EQ(ZoTreeNextVisiblePeer(w.tree, &hidden, 4, &r), 0);
    EXPECT_EQ(r, 6u);
    EXPECT_EQ(ZoTreePrevVisiblePeer(w.tree, &hidden, 6, &r), 0);
    EXPECT_EQ(r, 4u);
    EXPECT_EQ(ZoTreeNextVisiblePeer(w.tree, &branchesShown, 4, &r), ZOTREE_E_PATH);
    EXPECT_EQ(ZoTreeNextVisiblePeerEx(w.tree, 2, &hidden, 4, &r), ZOTREE_E_PATH); // top's edge
    // With 2 moved after 5, the plain forms still walk the whole tree (the
    // move is the one change the walks are checked against).
    ASSERT_EQ(ZoTreeNodeMoveEx(w.tree, 5, 2, 1), 1);
    EXPECT_EQ(ZoTreePrevVisiblePeer(w.tree, &hidden, 3, &r), 0);
    EXPECT_EQ(r, 6u);
    EXPECT_EQ(ZoTreeNextVisiblePeer(w.tree, &hidden, 6, &r), 0);
    EXPECT_EQ(r, 3u);
    w.before = shape(w.tree);
  }
}

// levelShown has bytes for levels 0 to 7 only; a parent of level 8 counts as
// hidden. pagesPerRow follows levelShown in the view, so a read past the
// array would see it as "shown".
TEST(VisiblePeers, LevelsAboveSevenCountAsHidden) {
  ZoTreeView view{};
  std::memset(view.levelShown, 1, sizeof view.levelShown);
  view.pagesPerRow = 0xFFFF;
  // 1 root (9); 2 (8) holding 3 4 (7); 5 (8) holding 6 (7)
  Walked w("9(8(7 7) 8(7))");
  uint32_t r = 0;
  EXPECT_EQ(ZoTreeNextVisiblePeer(w.tree, &view, 4, &r), 0);
  EXPECT_EQ(r, 6u);
  EXPECT_EQ(ZoTreePrevVisiblePeer(w.tree, &view, 6, &r), 0);
  EXPECT_EQ(r, 4u);
  EXPECT_EQ(ZoTreeNextVisiblePeer(w.tree, &view, 2, &r), 0);
  EXPECT_EQ(r, 5u);
  EXPECT_EQ(ZoTreeNextVisiblePeer(w.tree, &view, 6, &r), ZOTREE_E_PATH);
}

// ---- Arguments and failures ----

using Step = std::function<int32_t(ZoTree *, uint32_t node, uint32_t *result)>;

struct NamedStep {
  const char *name;
  Step step;
};

std::vector<NamedStep> every_step(const ZoTreeView *view) {
  return {
      {"NextPageEx", [](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreeNextPageEx(t, 1, n, r); }},
      {"PrevPageEx", [](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreePrevPageEx(t, 1, n, r); }},
      {"NextPage", [](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreeNextPage(t, n, r); }},
      {"PrevPage", [](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreePrevPage(t, n, r); }},
      {"NextInLevelEx",
       [](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreeNextInLevelEx(t, 1, n, 0, r); }},
      {"PrevInLevelEx",
       [](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreePrevInLevelEx(t, 1, n, 0, r); }},
      {"NextInLevel", [](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreeNextInLevel(t, n, r); }},
      {"PrevInLevel", [](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreePrevInLevel(t, n, r); }},
      {"NextVisiblePeerEx",
       [view](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreeNextVisiblePeerEx(t, 1, view, n, r); }},
      {"PrevVisiblePeerEx",
       [view](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreePrevVisiblePeerEx(t, 1, view, n, r); }},
      {"NextVisiblePeer",
       [view](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreeNextVisiblePeer(t, view, n, r); }},
      {"PrevVisiblePeer",
       [view](ZoTree *t, uint32_t n, uint32_t *r) { return ZoTreePrevVisiblePeer(t, view, n, r); }},
  };
}

TEST(WalkArguments, BadNodesAndNullResultsAreRefused) {
  Walked w("2(1(0 0) 1(0))");
  ZoTreeView view{};
  for (const NamedStep &s : every_step(&view)) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.step(w.tree, 3, nullptr), ZOTREE_E_PARAM);
    for (uint32_t bad : {0u, 777u}) {
      uint32_t r = kUnset;
      EXPECT_EQ(s.step(w.tree, bad, &r), ZOTREE_E_PARAM) << bad;
      EXPECT_EQ(r, 0u);
    }
    uint32_t r = kUnset;
    EXPECT_EQ(s.step(nullptr, 3, &r), ZOTREE_E_PARAM);
    EXPECT_EQ(r, 0u);
  }
}

TEST(WalkArguments, VisiblePeersWithoutAViewAreRefused) {
  Walked w("2(1(0 0) 1(0))");
  int i = 0;
  for (const NamedStep &s : every_step(nullptr)) {
    if (i++ < 8) continue; // the steps that take no view
    SCOPED_TRACE(s.name);
    uint32_t r = kUnset;
    EXPECT_EQ(s.step(w.tree, 3, &r), ZOTREE_E_PARAM);
    EXPECT_EQ(r, 0u);
  }
}

// Gives node a parent that does not list it: its slot can no longer be found.
void misparent(ZoTree *tree, uint32_t node, uint32_t parent) {
  uint8_t *record = nullptr;
  ASSERT_EQ(node_pin(tree, node, &record), 0);
  rec_set_parent(record, parent);
  node_release(tree, node);
}

TEST(WalkFailures, SlotFailuresPassThroughExceptAboveTheStartingParent) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  // 1 root; 2 (page 3); 4 (page 5). Node 2 is made to name 4 as its parent.
  build_tree(tree, "2(1(0) 1(0))");
  misparent(tree, 2, 4);
  ZoTreeView hidden{};
  uint32_t r = kUnset;
  EXPECT_EQ(ZoTreeNextVisiblePeer(tree, &hidden, 2, &r), ZOTREE_E_STALE);
  EXPECT_EQ(r, 0u);
  r = kUnset;
  // From page 3 the failure lies in the step on its parent: the list ends.
  EXPECT_EQ(ZoTreeNextVisiblePeer(tree, &hidden, 3, &r), ZOTREE_E_PATH);
  EXPECT_EQ(r, 0u);
  r = kUnset;
  EXPECT_EQ(ZoTreeNextInLevelEx(tree, 1, 2, 1, &r), ZOTREE_E_STALE);
  EXPECT_EQ(r, 0u);
  r = kUnset;
  EXPECT_EQ(ZoTreeNextInLevelEx(tree, 1, 3, 0, &r), ZOTREE_E_STALE);
  EXPECT_EQ(r, 0u);
  r = kUnset;
  EXPECT_EQ(ZoTreeNextPage(tree, 3, &r), ZOTREE_E_STALE);
  EXPECT_EQ(r, 0u);
  EXPECT_TRUE(no_pins(tree));
  ZoTreeDone(tree);
}

} // namespace
