// Client notifications that call back into the library while an operation
// is under way: walks, counts, flags, new nodes placed in the tree. Whatever
// a notification does through the interface, the tree must stay sound and
// the operation must finish as documented; under the sanitizer build these
// also show that no record pointer is used after a notification replaced it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "store/node_access.h"
#include "store/record.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"
#include "wvtreen_deep.h"

namespace {

// The hooks a test installs; each notification reaches its hook through the
// Ex form's client data.
struct Hooks {
  std::function<int32_t(ZoTree *, uint32_t)> freed;
  std::function<int32_t(ZoTree *, uint32_t, uint32_t)> created;
  std::function<int32_t(ZoTree *, uint32_t)> highWater;
  std::function<void(ZoTree *)> done;
  int depth = 0; // notifications under way; hooks stay out of nested ones
};

int32_t ZOTREE_CALL on_freed(ZoTree *tree, uintptr_t data, uint32_t index) {
  auto *h = reinterpret_cast<Hooks *>(data);
  if (!h->freed || h->depth) return 0;
  ++h->depth;
  int32_t status = h->freed(tree, index);
  --h->depth;
  return status;
}
int32_t ZOTREE_CALL on_created(ZoTree *tree, uintptr_t data, uint32_t index, uint32_t level) {
  auto *h = reinterpret_cast<Hooks *>(data);
  if (!h->created || h->depth) return 0;
  ++h->depth;
  int32_t status = h->created(tree, index, level);
  --h->depth;
  return status;
}
int32_t ZOTREE_CALL on_high_water(ZoTree *tree, uintptr_t data, uint32_t mark) {
  auto *h = reinterpret_cast<Hooks *>(data);
  if (!h->highWater || h->depth) return 0;
  ++h->depth;
  int32_t status = h->highWater(tree, mark);
  --h->depth;
  return status;
}
int32_t ZOTREE_CALL on_done(ZoTree *tree, uintptr_t data) {
  auto *h = reinterpret_cast<Hooks *>(data);
  if (h->done) h->done(tree);
  return 0;
}

void install(ZoTree *tree, Hooks *hooks) {
  ZoTreeSet(tree, ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(hooks));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC_EX, reinterpret_cast<uintptr_t>(&on_freed));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC_EX, reinterpret_cast<uintptr_t>(&on_created));
  ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC_EX, reinterpret_cast<uintptr_t>(&on_high_water));
  ZoTreeSet(tree, ZOTREE_ATTR_TREE_DONE_PROC_EX, reinterpret_cast<uintptr_t>(&on_done));
}

// The pre-order that the library's own walk gives from the root.
std::vector<uint32_t> walk(ZoTree *tree) {
  std::vector<uint32_t> order{1};
  uint32_t node = 1;
  while (ZoTreeNextEx(tree, 1, node, &node) == 0) order.push_back(node);
  return order;
}

// The library's walk and counts agree with the records: what a notification
// can check of the tree it is called from.
std::string walk_and_counts_fault(ZoTree *tree) {
  std::string fault = check_tree(tree);
  if (!fault.empty()) return fault;
  std::vector<uint32_t> model = preorder_model(tree);
  if (walk(tree) != model) return "walk differs from the records";
  uint8_t rootLevel = 0;
  if (ZoTreeGetLevel(tree, 1, &rootLevel) != 0) return "root level unreadable";
  for (uint32_t l = 0; l < rootLevel; ++l) {
    uint32_t total = 0, real = 0;
    if (ZoTreeTotalCounts(tree, 1, int32_t(l), &total) != 0) return "total counts failed";
    for (uint32_t node : model) {
      uint8_t level = 0;
      ZoTreeGetLevel(tree, node, &level);
      if (level == l) ++real;
    }
    if (total != real) return "level " + std::to_string(l) + " count " + std::to_string(total);
  }
  // Every node's position among its level within the root finds it again.
  for (uint32_t node : model) {
    if (node == 1) continue;
    uint8_t level = 0;
    uint32_t pos = 0, found = 0;
    ZoTreeGetLevel(tree, node, &level);
    if (ZoTreeNodeCount(tree, node, int32_t(rootLevel), &pos) != 0) return "count failed";
    if (ZoTreeFindNode(tree, 1, pos, level, &found) != 0 || found != node)
      return "node " + std::to_string(node) + " not found at its position";
  }
  return "";
}

bool detached(ZoTree *tree, uint32_t node) {
  uint8_t *rec = nullptr;
  if (node_pin_quiet(tree, node, &rec) != 0) return false;
  bool d = rec_is_detached(rec);
  node_release(tree, node);
  return d;
}

// A new page placed right after anchor.
uint32_t place_page_after(ZoTree *tree, uint32_t anchor) {
  uint32_t page = 0;
  if (ZoTreeNodeNew(tree, 0, &page) != 0) return 0;
  uint32_t at = anchor;
  return ZoTreeInsert(tree, &at, page) == 0 ? page : 0;
}

struct Reentry : testing::Test {
  ZoTree *tree = nullptr;
  Hooks hooks;
  int64_t start = 0;
  void SetUp() override {
    start = alloc_outstanding();
    ASSERT_EQ(ZoTreeNew(&tree), 0);
  }
  void TearDown() override {
    ZoTreeDone(tree);
    EXPECT_EQ(alloc_outstanding(), start);
  }
};

// ---- Node-freed ----

// Every freed node is reported while the tree is sound: the deleted run is
// already out, and a walk, the counts and positions all answer. The
// notification also places a new page beside a surviving one, which grows
// that parent's child list while the delete is still freeing.
TEST_F(Reentry, FreedNotificationWalksAndPlacesNodesDuringDelete) {
  // 1 2(3 4 5) 6(7 8) 9(10) 11(12 13 14)
  build_tree(tree, "2(1(0 0 0) 1(0 0) 1(0) 1(0 0 0))");
  install(tree, &hooks);
  std::vector<uint32_t> freed, placed;
  hooks.freed = [&](ZoTree *t, uint32_t index) {
    freed.push_back(index);
    EXPECT_EQ(walk_and_counts_fault(t), "") << "while freeing " << index;
    placed.push_back(place_page_after(t, 12));
    return 0;
  };
  EXPECT_EQ(ZoTreeNodeDelete(tree, 6, 2), 2);
  EXPECT_EQ(freed, (std::vector<uint32_t>{7, 8, 6, 10, 9}));
  ASSERT_EQ(placed.size(), 5u);
  EXPECT_TRUE(std::find(placed.begin(), placed.end(), 0u) == placed.end());
  for (uint32_t node : {6u, 7u, 8u, 9u, 10u}) EXPECT_TRUE(detached(tree, node)) << node;
  std::string expected = "1(2(3 4 5) 11(12";
  // Appended, not " " + std::to_string(): at -O3 g++ 12 takes the insert
  // into the temporary for an overlapping copy (-Wrestrict).
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    expected += ' ';
    expected += std::to_string(*it);
  }
  EXPECT_EQ(shape(tree), expected + " 13 14))");
  EXPECT_EQ(walk_and_counts_fault(tree), "");
}

// Extract moves the children on, then frees the node; delete-if-barren
// frees up a chain of empty branches. A notification that reads and edits
// the tree in between leaves both sound.
TEST_F(Reentry, FreedNotificationDuringExtractAndBarrenChain) {
  // 1 2(3(4 5) 6(7)) 8(9(10))
  build_tree(tree, "3(2(1(0 0) 1(0)) 2(1(0)))");
  install(tree, &hooks);
  std::vector<uint32_t> freed;
  hooks.freed = [&](ZoTree *t, uint32_t index) {
    freed.push_back(index);
    EXPECT_EQ(walk_and_counts_fault(t), "") << "while freeing " << index;
    char text[64];
    EXPECT_EQ(ZoTreeString(t, 4, text, "@0/@01/@10"), 0);
    // Grows the list that the extract has just appended to.
    EXPECT_NE(place_page_after(t, 4), 0u);
    return 0;
  };
  EXPECT_EQ(ZoTreeNodeExtract(tree, 6), 0);
  EXPECT_EQ(freed, (std::vector<uint32_t>{6}));
  EXPECT_EQ(shape(tree), "1(2(3(4 11 5 7)) 8(9(10)))");
  EXPECT_EQ(walk_and_counts_fault(tree), "");

  // 1 2(3(4)) 5(6): 6 and then 5 are left empty.
  ZoTree *other = nullptr;
  ASSERT_EQ(ZoTreeNew(&other), 0);
  build_tree(other, "3(2(1(0)) 2(1))");
  Hooks otherHooks;
  install(other, &otherHooks);
  freed.clear();
  otherHooks.freed = [&](ZoTree *t, uint32_t index) {
    freed.push_back(index);
    EXPECT_EQ(walk_and_counts_fault(t), "") << "while freeing " << index;
    EXPECT_NE(place_page_after(t, 4), 0u);
    return 0;
  };
  EXPECT_EQ(ZoTreeNodeDelIfBarren(other, 6), 0);
  EXPECT_EQ(freed, (std::vector<uint32_t>{6, 5}));
  EXPECT_EQ(walk_and_counts_fault(other), "");
  ZoTreeDone(other);
}

// Freeing a sub-tree goes top-down; a notification for one child tries to
// put a new page into a later sibling not freed yet. That sibling is out of
// the tree, so the edit is refused and nothing changes; the free goes on.
TEST_F(Reentry, FreedNotificationEditingTheSubTreeBeingFreed) {
  // 1 2(3(4) 5(6)) 7(8(9))
  build_tree(tree, "3(2(1(0) 1(0)) 2(1(0)))");
  install(tree, &hooks);
  std::vector<uint32_t> freed;
  int32_t refused = 0;
  hooks.freed = [&](ZoTree *t, uint32_t index) {
    freed.push_back(index);
    if (index == 4) {
      uint32_t page = 0;
      EXPECT_EQ(ZoTreeNodeNew(t, 0, &page), 0);
      uint32_t at = 6;
      refused = ZoTreeInsert(t, &at, page);
    }
    return 0;
  };
  EXPECT_EQ(ZoTreeNodeDelete(tree, 2, 1), 1);
  EXPECT_EQ(refused, ZOTREE_E_STALE);
  EXPECT_EQ(freed, (std::vector<uint32_t>{4, 3, 6, 5, 2}));
  EXPECT_EQ(shape(tree, 5), "5(6)");
  EXPECT_EQ(shape(tree), "1(7(8(9)))");
  EXPECT_EQ(walk_and_counts_fault(tree), "");
}

// ---- High-water ----

// Adds that make intermediates draw indices past the mark, so the
// notification comes in the middle of an add; it walks and counts.
TEST_F(Reentry, HighWaterNotificationWalksDuringAdds) {
  build_tree(tree, "3(2(1(0)))"); // 1 2(3(4))
  install(tree, &hooks);
  bool inAdd = false;
  int duringAdd = 0;
  hooks.highWater = [&](ZoTree *t, uint32_t) {
    if (inAdd) ++duringAdd;
    EXPECT_EQ(walk_and_counts_fault(t), "");
    return 0;
  };
  for (int i = 0; i < 40; ++i) {
    // Drawn from the pool, as the add's intermediate is, so that either may
    // be the one that reaches the mark.
    uint32_t branch = 0;
    ASSERT_EQ(ZoDeepNodeNew(tree, 1, &branch), 0);
    inAdd = true;
    // Below the root: a new level-2 intermediate comes first.
    ASSERT_EQ(ZoTreeNodeAdd(tree, 1, branch, nullptr), 0) << i;
    inAdd = false;
    ASSERT_NE(place_page_after(tree, branch), 0u);
  }
  EXPECT_GT(duringAdd, 0);
  EXPECT_EQ(walk_and_counts_fault(tree), "");
}

// The root is made on its first access; the high-water notification of its
// record comes before the record is finished, and places pages under it.
TEST_F(Reentry, HighWaterNotificationPlacesPagesUnderTheRootBeingMade) {
  install(tree, &hooks);
  std::vector<uint32_t> pages;
  hooks.highWater = [&](ZoTree *t, uint32_t) {
    for (int i = 0; i < 2; ++i) pages.push_back(place_page_after(t, 1));
    return 0;
  };
  uint8_t level = 0;
  ASSERT_EQ(ZoTreeGetLevel(tree, 1, &level), 0);
  EXPECT_EQ(level, 1);
  ASSERT_EQ(pages, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(shape(tree), "1(3 2)");
  EXPECT_EQ(walk_and_counts_fault(tree), "");
  EXPECT_NE(place_page_after(tree, 2), 0u);
  EXPECT_EQ(shape(tree), "1(3 2 4)");
  EXPECT_EQ(walk_and_counts_fault(tree), "");
}

// A restore whose first record crosses the mark: the notification draws new
// nodes, up to the very index being restored. The restored record must be
// the one filled, and no record may be written past its end.
TEST_F(Reentry, HighWaterNotificationDrawsNodesDuringRestore) {
  ZoTree *source = nullptr;
  ASSERT_EQ(ZoTreeNew(&source), 0);
  build_tree(source, "2(1(0 0) 1(0 0 0 0))"); // 1 2(3 4) 5(6 7 8 9)
  ZoDeepBuffer stream = ZODEEP_BUFFER_INIT;
  ASSERT_EQ(ZoTreeSaveBranch(source, 5, 0, &stream, ZoDeepStreamOps()), 0);
  ZoTreeDone(source);

  install(tree, &hooks);
  std::vector<uint32_t> drawn;
  hooks.highWater = [&](ZoTree *t, uint32_t) {
    for (int i = 0; i < 6; ++i) {
      uint32_t page = 0;
      EXPECT_EQ(ZoTreeNodeNew(t, 0, &page), 0);
      drawn.push_back(page);
    }
    return 0;
  };
  EXPECT_EQ(ZoTreeRestoreBranch(tree, &stream, ZoDeepStreamOps()), 0);
  ZoDeepBufferFree(&stream);
  // Later records may still hide nodes drawn meanwhile (a restore never
  // looks for existing indices), but never the record being filled.
  EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), 5u) == drawn.end());
  ZoTreeNodeInfo info{};
  ASSERT_EQ(ZoTreeGetInfo(tree, nullptr, 5, &info, sizeof info), 0);
  EXPECT_EQ(info.level, 1);
  EXPECT_EQ(info.childCount, 4u);
  uint32_t next = 0;
  ASSERT_EQ(ZoTreeNodeNew(tree, 0, &next), 0);
  EXPECT_GT(next, 9u);
}

// A notification that restores a page of the very index being restored
// (the mark tells it: index + 25): the outer restore finds a record too
// small for its branch, refuses to fill it and says so.
TEST_F(Reentry, HighWaterNotificationRestoringTheSameIndex) {
  ZoTree *source = nullptr;
  ASSERT_EQ(ZoTreeNew(&source), 0);
  build_tree(source, "2(1(0 0) 1(0 0 0 0))"); // 1 2(3 4) 5(6 7 8 9)
  ZoDeepBuffer stream = ZODEEP_BUFFER_INIT;
  ASSERT_EQ(ZoTreeSaveBranch(source, 5, 1, &stream, ZoDeepStreamOps()), 0);
  ZoTreeDone(source);

  install(tree, &hooks);
  int32_t inner = 1;
  hooks.highWater = [&](ZoTree *t, uint32_t mark) {
    uint8_t page[14 + 4] = {0, 0, 0, 0, 0, 0};
    page[6] = uint8_t(mark - 25);
    page[14] = 0x34;
    page[15] = 0x12;
    inner = ZoDeepRestoreBytes(t, page, sizeof page);
    return 0;
  };
  EXPECT_EQ(ZoTreeRestoreBranch(tree, &stream, ZoDeepStreamOps()), ZOTREE_E_INTERNAL);
  ZoDeepBufferFree(&stream);
  EXPECT_EQ(inner, 0);
  ZoTreeNodeInfo info{};
  ASSERT_EQ(ZoTreeGetInfo(tree, nullptr, 5, &info, sizeof info), 0);
  EXPECT_EQ(info.level, 0);
}

// ---- Node-created ----

// The intermediate of an add is announced while the add is under way; the
// notification reads other nodes, flags them and places a page in the very
// list the add is about to grow.
TEST_F(Reentry, CreatedNotificationPinsAndEditsOthersDuringAdd) {
  build_tree(tree, "3(2(1(0 0)))"); // 1 2(3(4 5))
  uint32_t branch = make_node(tree, 1);
  install(tree, &hooks);
  std::vector<uint32_t> announced;
  uint32_t placed = 0;
  hooks.created = [&](ZoTree *t, uint32_t index, uint32_t level) {
    announced.push_back(index);
    EXPECT_EQ(level, 2u);
    EXPECT_EQ(walk_and_counts_fault(t), "");
    ZoTreeNodeInfo info{};
    EXPECT_EQ(ZoTreeGetInfo(t, nullptr, 2, &info, sizeof info), 0);
    EXPECT_EQ(info.childCount, 1u);
    EXPECT_EQ(ZoTreeSetFlag(t, nullptr, 4, 0x40, 1), 0);
    EXPECT_EQ(ZoTreeFlagChildren(t, nullptr, 2, 0x80, 1, 0), 0);
    placed = place_page_after(t, 4);
    return 0;
  };
  ASSERT_EQ(ZoTreeNodeAdd(tree, 1, branch, nullptr), 0);
  ASSERT_EQ(announced.size(), 1u);
  ASSERT_NE(placed, 0u);
  uint32_t intermediate = announced[0];
  EXPECT_EQ(shape(tree), "1(" + std::to_string(intermediate) + "(" + std::to_string(branch) + ") 2(3(4 " +
                             std::to_string(placed) + " 5)))");
  EXPECT_EQ(ZoTreeTestFlag(tree, nullptr, 4, 0x40), 1);
  EXPECT_EQ(ZoTreeTestFlag(tree, nullptr, 5, 0x80), 1);
  EXPECT_EQ(walk_and_counts_fault(tree), "");
}

// A notification that places the announced intermediate itself: the add
// finds it placed, refuses it, takes it out again, and the tree is sound.
TEST_F(Reentry, CreatedNotificationPlacingTheIntermediateItself) {
  build_tree(tree, "3(2(1(0)))"); // 1 2(3(4))
  uint32_t branch = make_node(tree, 1);
  install(tree, &hooks);
  uint32_t intermediate = 0;
  hooks.created = [&](ZoTree *t, uint32_t index, uint32_t) {
    intermediate = index;
    EXPECT_EQ(ZoTreeNodeAdd(t, 2, index, nullptr), 0);
    return 0;
  };
  EXPECT_EQ(ZoTreeNodeAdd(tree, 1, branch, nullptr), ZOTREE_E_PARAM);
  ASSERT_NE(intermediate, 0u);
  EXPECT_TRUE(detached(tree, intermediate));
  EXPECT_EQ(shape(tree), "1(2(3(4)))");
  EXPECT_EQ(walk_and_counts_fault(tree), "");
}

// ---- Tree-done ----

// The tree-done notification comes after the cache is gone (a page looked
// up quietly is not there); one that still reads the tree or draws a node
// must not leave a new cache behind.
TEST_F(Reentry, TreeDoneNotificationTouchingTheTreeLeaksNothing) {
  std::vector<uint32_t> nodes = build_tree(tree, "2(1(0 0))");
  install(tree, &hooks);
  int32_t levelStatus = 1, newStatus = 1;
  bool pageFound = true;
  hooks.done = [&](ZoTree *t) {
    uint8_t *record = nullptr;
    pageFound = node_pin_quiet(t, nodes[2], &record) == 0;
    if (pageFound) node_release(t, nodes[2]);
    uint8_t level = 0;
    levelStatus = ZoTreeGetLevel(t, 1, &level);
    uint32_t page = 0;
    newStatus = ZoTreeNodeNew(t, 0, &page);
  };
  ZoTreeDone(tree);
  tree = nullptr;
  EXPECT_FALSE(pageFound);
  EXPECT_EQ(levelStatus, 0);
  EXPECT_EQ(newStatus, 0);
  // TearDown compares the blocks outstanding.
}

} // namespace
