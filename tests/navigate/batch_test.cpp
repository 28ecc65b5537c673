// Batch walks (wvtreenWalk) against the loops of their single steps: random
// trees, sound and damaged, with lists in page blocks, every walk from many
// starts and tops, batches of several sizes, hints scrambled by the caller,
// and edits between batches; then the refusals of the C contract.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "store/handle.h"
#include "store/list_form.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"
#include "support/view_model.h"
#include "support/walk_compare.h"
#include "wvtreen.h"
#include "wvtreen_deep.h"

// The batch walks and memory streams are native only.
#if !defined(_WIN32)
namespace {

// ---- Twin trees ----

// A random outline: a root of level 2 to 4, each branch with 0 to maxFan
// children (a level-1 branch up to 3 * maxFan pages, so that some lists
// reach the page blocks threshold below).
void random_node(std::mt19937 &rng, uint32_t level, uint32_t maxFan, std::string *out) {
  *out += char('0' + level);
  if (level == 0) return;
  uint32_t fan = rng() % (level == 1 ? 3 * maxFan + 1 : maxFan + 1);
  if (fan == 0) return;
  *out += '(';
  for (uint32_t i = 0; i < fan; ++i) {
    if (i) *out += ' ';
    random_node(rng, level - 1, maxFan, out);
  }
  *out += ')';
}

std::string random_outline(std::mt19937 &rng) {
  std::string out;
  random_node(rng, 2 + rng() % 3, 4, &out);
  return out;
}

// The same calls on both trees of a pair.
struct Twins {
  ZoTree *a = nullptr;
  ZoTree *b = nullptr;
  std::vector<uint32_t> nodes; // pre-order as built

  Twins() {
    EXPECT_EQ(ZoTreeNew(&a), 0);
    EXPECT_EQ(ZoTreeNew(&b), 0);
    // Damaged trees name indices without records: no message lines.
    wvtreenSetMessageHandler(a, nullptr, nullptr);
    wvtreenSetMessageHandler(b, nullptr, nullptr);
  }
  ~Twins() {
    ZoTreeDone(a);
    ZoTreeDone(b);
  }
  template <class F> void both(F f) {
    f(a);
    f(b);
  }
};

// A page added after the page at position k, a run of up to 3 pages deleted
// from position k, or a run moved: the same edit on each twin.
void random_edit(Twins *t, std::mt19937 &rng) {
  uint32_t pick = rng(), k = rng(), to = rng();
  t->both([&](ZoTree *tree) {
    uint32_t pages = 0, ref = 0, page = 0, dest = 0;
    if (ZoTreeTotalCounts(tree, 1, 0, &pages) != 0 || pages == 0) return;
    if (ZoTreeFindNode(tree, 1, k % pages, 0, &ref) != 0) return;
    switch (pick % 3) {
    case 0:
      if (ZoTreeNodeNew(tree, 0, &page) == 0) ZoTreeNodeAdd(tree, ref, page, nullptr);
      break;
    case 1:
      ZoTreeNodeDelete(tree, ref, 1 + pick / 3 % 3);
      break;
    default:
      if (ZoTreeFindNode(tree, 1, to % pages, 0, &dest) == 0 && dest != ref)
        ZoTreeNodeMoveEx(tree, dest, ref, 1);
    }
  });
}

// One contradiction between records, the same on each twin: a wrong slot
// hint, parent, child entry, child count, mark or level count. Levels stay,
// so every record keeps the shape it was made with.
void random_damage(Twins *t, std::mt19937 &rng) {
  uint32_t node = t->nodes[rng() % t->nodes.size()];
  uint32_t kind = rng() % 6, value = rng();
  uint32_t other = t->nodes[value % t->nodes.size()];
  t->both([&](ZoTree *tree) {
    poke_record(tree, node, [&](uint8_t *r) {
      bool branch = rec_is_branch(r) && !br_in_blocks(r);
      uint32_t listed = branch ? listed_children(r) : 0;
      switch (kind) {
      case 0:
        rec_set_slot_hint(r, value % 8);
        break;
      case 1:
        rec_set_parent(r, value % 3 == 0 ? 0 : other);
        break;
      case 2:
        if (listed) br_set_child(r, value % listed, value % 5 == 0 ? 0x7777 : other);
        break;
      case 3:
        if (listed) br_set_child_count(r, value % listed);
        break;
      case 4:
        if (branch) br_set_valid_up_to(r, value % rec_level(r), listed + value % 3);
        break;
      default:
        if (branch) br_set_level_count(r, value % rec_level(r), value % 40);
      }
    });
  });
}

// Twin trees from one seed: a random outline, pages in blocks from 4 pages
// in some, a few random edits, and with damage some contradictions.
void make_twins(Twins *t, uint32_t seed, bool damaged) {
  std::mt19937 rng(seed);
  std::string outline = random_outline(rng);
  uint32_t blocksFrom = rng() % 2 == 0 ? 4 : 0;
  t->both([&](ZoTree *tree) { page_blocks_set_from(tree, blocksFrom); });
  t->nodes = build_tree(t->a, outline.c_str());
  build_tree(t->b, outline.c_str());
  for (int i = 0; i < 6; ++i) random_edit(t, rng);
  if (damaged)
    for (int i = 0; i < 3; ++i) random_damage(t, rng);
}

// The twins' whole trees as a save writes them, with the save's status.
std::string saved(ZoTree *tree) {
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  int32_t status = ZoTreeSaveBranch(tree, 1, 0, &buffer, ZoDeepStreamOps());
  std::string out =
      std::to_string(status) + ":" + std::string(reinterpret_cast<char *>(buffer.bytes), buffer.size);
  ZoDeepBufferFree(&buffer);
  return out;
}

constexpr uint32_t kWalks = WVTREEN_WALK_PREV_COL;

// Every walk from random starts and tops over the twins of seed, with a
// random view; edits between batches when asked.
void check_walks(uint32_t seed, bool damaged, bool edits) {
  Twins t;
  make_twins(&t, seed, damaged);
  std::mt19937 rng(seed ^ 0x5eed);
  TestView view(rng() & 0xFF, uint16_t(1 + rng() % 4), 64 + rng() % 64);
  for (uint32_t i = 0; i < 8; ++i) view.collapse(2 + rng() % 60);
  for (uint32_t walk = 1; walk <= kWalks; ++walk) {
    for (int round = 0; round < 6; ++round) {
      WalkPlan plan = {};
      plan.start.walk = walk;
      plan.start.top = rng() % 3 == 0 ? t.nodes[rng() % t.nodes.size()] : 1;
      uint32_t pick = rng() % 20;
      plan.start.node = pick == 0 ? 0 : pick == 1 ? 0x7777 : t.nodes[rng() % t.nodes.size()];
      plan.start.level = rng() % 5 + (rng() % 8 == 0 ? 256 : 0);
      plan.view = view.get();
      plan.rooms = {uint32_t(1 + rng() % 5), 64, 2};
      plan.calls = 40;
      plan.scrambleSeed = rng() % 3 == 0 ? rng() | 1 : 0;
      auto between = [&](uint32_t) {
        if (edits && rng() % 2 == 0) random_edit(&t, rng);
      };
      std::string diff = compare_walk(t.a, t.b, plan, between);
      ASSERT_EQ(diff, "") << "seed " << seed << (damaged ? " damaged" : "");
      ASSERT_TRUE(no_pins(t.b));
    }
  }
  // The batches read what the single steps read and wrote what they wrote.
  EXPECT_EQ(saved(t.a), saved(t.b)) << "seed " << seed;
}

TEST(BatchWalks, AgreeWithSingleStepsOnRandomTrees) {
  for (uint32_t seed = 1; seed <= 40; ++seed) check_walks(seed, false, false);
}

TEST(BatchWalks, AgreeWithSingleStepsOnDamagedTrees) {
  for (uint32_t seed = 100; seed <= 160; ++seed) check_walks(seed, true, false);
}

TEST(BatchWalks, AgreeWithSingleStepsWithEditsBetweenBatches) {
  for (uint32_t seed = 200; seed <= 230; ++seed) check_walks(seed, seed % 3 == 0, true);
}

// A long walk on a tree of the benchmarks' shape, where the batches run on
// their fast steps almost throughout (and then on none): every node, page
// and row once.
TEST(BatchWalks, WholeWalksOfADeepTree) {
  Twins t;
  std::string outline = "3(";
  for (int b = 0; b < 4; ++b) {
    outline += b ? " 2(" : "2(";
    for (int s = 0; s < 5; ++s) outline += s ? " 1(0 0 0 0 0 0 0)" : "1(0 0 0 0 0 0 0 0 0 0 0)";
    outline += ")";
  }
  outline += ")";
  t.nodes = build_tree(t.a, outline.c_str());
  build_tree(t.b, outline.c_str());
  TestView view(0xFF, 3, 0);
  // Both ways: with the batched tree's fast forms off, every batch takes
  // the single steps alone, and must still give what they give.
  for (bool fast : {true, false}) {
    fast_forms_set(t.b, fast);
    for (uint32_t walk : {WVTREEN_WALK_NEXT, WVTREEN_WALK_PREV, WVTREEN_WALK_NEXT_PAGE,
                          WVTREEN_WALK_PREV_PAGE, WVTREEN_WALK_NEXT_ROW, WVTREEN_WALK_PREV_ROW}) {
      bool back = walk % 2 == 0;
      WalkPlan plan = {};
      plan.start.walk = walk;
      plan.start.top = 1;
      plan.start.node = back ? t.nodes.back() : 1;
      plan.view = view.get();
      plan.rooms = {7, 256};
      plan.calls = 400;
      EXPECT_EQ(compare_walk(t.a, t.b, plan), "") << "walk " << walk << (fast ? "" : " without fast forms");
    }
  }
  fast_forms_set(t.b, true);
  // The whole pre-order in one call, against the records.
  std::vector<uint32_t> nodes(t.nodes.size());
  wvtreenWalkCursor cursor = {WVTREEN_WALK_NEXT, 1, 1, 0, 0, 0};
  uint32_t filled = 0;
  EXPECT_EQ(wvtreenWalk(t.b, &cursor, nullptr, nodes.data(), uint32_t(nodes.size()), &filled), ZOTREE_E_PATH);
  nodes.resize(filled);
  nodes.insert(nodes.begin(), 1);
  EXPECT_EQ(nodes, preorder_model(t.b));
}

// ---- The C contract ----

class BatchWalkArgs : public TreeTest {};

TEST_F(BatchWalkArgs, RefusesBadArgumentsBeforeAnyStep) {
  build_tree(tree, "1(0 0 0)");
  uint32_t nodes[4] = {9, 9, 9, 9};
  uint32_t filled = 7;
  TestView view(0xFF, 2, 0);
  ZoTreeView noWidth = *view.get();
  noWidth.pagesPerRow = 0;
  struct Case {
    uint32_t walk;
    const ZoTreeView *view;
    uint32_t *nodes;
    uint32_t room;
  } cases[] = {
      {0, nullptr, nodes, 4},                              // no such walk
      {WVTREEN_WALK_PREV_COL + 1, nullptr, nodes, 4},      // no such walk
      {WVTREEN_WALK_NEXT, nullptr, nullptr, 4},            // no room to write
      {WVTREEN_WALK_NEXT_VISIBLE_PEER, nullptr, nodes, 4}, // no view
      {WVTREEN_WALK_NEXT_ROW, nullptr, nodes, 4},          // no view
      {WVTREEN_WALK_PREV_COL, &noWidth, nodes, 4},         // no pages per row
  };
  for (const Case &c : cases) {
    wvtreenWalkCursor cursor = {c.walk, 1, 1, 0, 0, 0};
    filled = 7;
    EXPECT_EQ(wvtreenWalk(tree, &cursor, c.view, c.nodes, c.room, &filled), ZOTREE_E_PARAM) << c.walk;
    EXPECT_EQ(filled, 0u);
    EXPECT_EQ(cursor.node, 1u);
  }
  EXPECT_EQ(nodes[0], 9u);
  wvtreenWalkCursor cursor = {WVTREEN_WALK_NEXT, 1, 1, 0, 0, 0};
  EXPECT_EQ(wvtreenWalk(tree, nullptr, nullptr, nodes, 4, &filled), ZOTREE_E_PARAM);
  // No tree: the step's own refusal.
  EXPECT_EQ(wvtreenWalk(nullptr, &cursor, nullptr, nodes, 4, &filled), ZOTREE_E_PARAM);
  EXPECT_EQ(filled, 0u);
  EXPECT_EQ(wvtreenWalk(tree, &cursor, nullptr, nodes, 4, nullptr), ZOTREE_E_PARAM);
  // No room: nothing to do, and the walk stands where it was.
  EXPECT_EQ(wvtreenWalk(tree, &cursor, nullptr, nullptr, 0, &filled), 0);
  EXPECT_EQ(filled, 0u);
  EXPECT_EQ(cursor.node, 1u);
}

// The change counter moves with every edit and with nothing else.
TEST_F(BatchWalkArgs, ChangeCounterMovesWithEdits) {
  std::vector<uint32_t> ids = build_tree(tree, "1(0 0 0)");
  const uint32_t *counter = nullptr;
  EXPECT_EQ(wvtreenChangeCounter(nullptr, &counter), ZOTREE_E_PARAM);
  EXPECT_EQ(wvtreenChangeCounter(tree, nullptr), ZOTREE_E_PARAM);
  ASSERT_EQ(wvtreenChangeCounter(tree, &counter), 0);
  uint32_t before = *counter, next = 0;
  ASSERT_EQ(ZoTreeNext(tree, ids[1], &next), 0);
  uint32_t info = 0;
  ASSERT_EQ(ZoTreeNodeCount(tree, ids[2], 255, &info), 0);
  EXPECT_EQ(*counter, before) << "reads change nothing";
  uint32_t page = 0;
  ASSERT_EQ(ZoTreeNodeNew(tree, 0, &page), 0);
  EXPECT_NE(*counter, before) << "a record made";
  before = *counter;
  ASSERT_EQ(ZoTreeNodeAdd(tree, ids[1], page, nullptr), 0);
  EXPECT_NE(*counter, before) << "a child list changed";
  before = *counter;
  ASSERT_GT(ZoTreeNodeDelete(tree, page, 1), 0);
  EXPECT_NE(*counter, before) << "a node taken out and freed";
}

TEST_F(BatchWalkArgs, EndsAsTheStepEndsAndRepeatsTheEnd) {
  std::vector<uint32_t> ids = build_tree(tree, "1(0 0 0)");
  uint32_t nodes[8] = {};
  uint32_t filled = 0;
  wvtreenWalkCursor cursor = {WVTREEN_WALK_NEXT_PAGE, 1, 1, 0, 0, 0};
  EXPECT_EQ(wvtreenWalk(tree, &cursor, nullptr, nodes, 2, &filled), 0);
  EXPECT_EQ(filled, 2u);
  EXPECT_EQ(wvtreenWalk(tree, &cursor, nullptr, nodes + 2, 6, &filled), ZOTREE_E_PATH);
  EXPECT_EQ(filled, 1u);
  EXPECT_EQ(std::vector<uint32_t>(nodes, nodes + 3), std::vector<uint32_t>(ids.begin() + 1, ids.end()));
  EXPECT_EQ(cursor.node, ids.back());
  EXPECT_EQ(wvtreenWalk(tree, &cursor, nullptr, nodes, 6, &filled), ZOTREE_E_PATH);
  EXPECT_EQ(filled, 0u);
  // A bad start is the step's own refusal.
  cursor = {WVTREEN_WALK_NEXT, 1, 0, 0, 0, 0};
  EXPECT_EQ(wvtreenWalk(tree, &cursor, nullptr, nodes, 6, &filled), ZOTREE_E_PARAM);
  EXPECT_EQ(filled, 0u);
  // A row step from a page that is its own top succeeds without a node.
  TestView view(0xFF, 2, 0);
  cursor = {WVTREEN_WALK_NEXT_ROW, ids[1], ids[1], 0, 0, 0};
  EXPECT_EQ(wvtreenWalk(tree, &cursor, view.get(), nodes, 6, &filled), 0);
  EXPECT_EQ(filled, 0u);
  EXPECT_TRUE(no_pins(tree));
}

} // namespace
#endif
