// Node access: pinning and the root's creation, records and their resize,
// the cache's lookup rules, node creation with its notifications, the index
// pool, freeing, and the bad-node message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/alloc.h"
#include "platform/localize.h"
#include "store/handle.h"
#include "store/node_access.h"
#include "store/node_table.h"
#include "store/record.h"
#include "wvtreen.h"

namespace {

using Log = std::vector<std::string>;

// What the notifications of one tree reported, in order, and what they answer.
struct Calls {
  Log log;
  int32_t highWaterAnswer = 0;
  int32_t createdAnswer = 0;
  int32_t freedAnswer = 0;
};

Calls *calls_of(uintptr_t data) { return reinterpret_cast<Calls *>(data); }

int32_t ZOTREE_CALL on_high_water(ZoTree *, uintptr_t data, uint32_t mark) {
  calls_of(data)->log.push_back("high " + std::to_string(mark));
  return calls_of(data)->highWaterAnswer;
}
int32_t ZOTREE_CALL on_created(ZoTree *, uintptr_t data, uint32_t index, uint32_t level) {
  calls_of(data)->log.push_back("created " + std::to_string(index) + " " + std::to_string(level));
  return calls_of(data)->createdAnswer;
}
int32_t ZOTREE_CALL on_freed(ZoTree *, uintptr_t data, uint32_t index) {
  calls_of(data)->log.push_back("freed " + std::to_string(index));
  return calls_of(data)->freedAnswer;
}

// A tree whose Ex notifications log into calls; checks at the end that
// ZoTreeDone gave back every block.
class StoreAccess : public ::testing::Test {
protected:
  void SetUp() override {
    start = alloc_outstanding();
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    ZoTreeSet(tree, ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(&calls));
    ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC_EX, reinterpret_cast<uintptr_t>(&on_high_water));
    ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC_EX, reinterpret_cast<uintptr_t>(&on_created));
    ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC_EX, reinterpret_cast<uintptr_t>(&on_freed));
  }
  void TearDown() override {
    loc_clear_translations();
    ZoTreeDone(tree);
    EXPECT_EQ(alloc_outstanding(), start);
  }

  uintptr_t high_water() {
    uintptr_t v = 0;
    EXPECT_EQ(ZoTreeGet(tree, ZOTREE_ATTR_HIGH_WATER, &v), 0);
    return v;
  }
  // Pins index, reads one thing from its record and releases it.
  uint32_t flags_of(uint32_t index) {
    uint8_t *r = nullptr;
    EXPECT_EQ(node_pin_quiet(tree, index, &r), 0) << index;
    if (!r) return 0xFFFF;
    uint32_t flags = rec_flags(r);
    node_release(tree, index);
    return flags;
  }
  void set_flags(uint32_t index, uint8_t flags) {
    uint8_t *r = nullptr;
    ASSERT_EQ(node_pin_quiet(tree, index, &r), 0);
    rec_set_flags(r, flags);
    node_release(tree, index);
  }
  // A branch record of index with the given children, which must exist.
  void make_branch(uint32_t index, uint32_t level, const std::vector<uint32_t> &children) {
    uint32_t k = uint32_t(children.size());
    ASSERT_GE(record_allocate(tree, index, level, k), 0);
    uint8_t *r = nullptr;
    ASSERT_EQ(node_pin_quiet(tree, index, &r), 0);
    br_set_child_offset(r, branch_child_list_offset(level));
    br_set_child_capacity(r, k);
    br_set_child_count(r, k);
    for (uint32_t s = 0; s < k; ++s) br_set_child(r, s, children[s]);
    node_release(tree, index);
  }
  int32_t pin_count(uint32_t index) { return int32_t(node_pins(tree, index)); }

  ZoTree *tree = nullptr;
  Calls calls;
  int64_t start = 0;
};

// ---- Pin, root creation, high-water mark ----

TEST_F(StoreAccess, FirstAccessOfRootCreatesIt) {
  EXPECT_EQ(tree->nodeTable, nullptr);
  uint8_t *r = nullptr;
  ASSERT_EQ(node_pin(tree, 1, &r), 0);
  EXPECT_EQ(rec_index(r), 1u);
  EXPECT_EQ(rec_level(r), 1u);
  EXPECT_EQ(rec_parent(r), 0u);
  EXPECT_EQ(rec_flags(r), 0u);
  EXPECT_EQ(br_child_offset(r), 38u);
  EXPECT_EQ(br_child_capacity(r), 1u);
  EXPECT_EQ(br_child_count(r), 0u);
  EXPECT_EQ(node_record_size(r), 42u);
  EXPECT_EQ(pin_count(1), kPinsCounted ? 1 : 0);
  node_release(tree, 1);
  EXPECT_EQ(pin_count(1), 0);
  EXPECT_EQ(calls.log, (Log{"high 26", "created 1 1"}));
  EXPECT_EQ(high_water(), 26u);

  // Later accesses find it; nothing is sent again.
  ASSERT_EQ(node_pin(tree, 1, &r), 0);
  node_release(tree, 1);
  EXPECT_EQ(calls.log.size(), 2u);
}

TEST_F(StoreAccess, NewNodeFirstRaisesMarkTo27) {
  uint32_t index = 0;
  ASSERT_EQ(ZoTreeNodeNew(tree, 0, &index), 0);
  EXPECT_EQ(index, 2u);
  uint8_t *r = nullptr;
  ASSERT_EQ(node_pin(tree, 1, &r), 0);
  node_release(tree, 1);
  EXPECT_EQ(calls.log, (Log{"high 27", "created 2 0", "created 1 1"}));
  EXPECT_EQ(high_water(), 27u);
}

TEST_F(StoreAccess, BadArgumentsAreRefusedQuietly) {
  uint8_t *r = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(node_pin(nullptr, 1, &r), ZOTREE_E_PARAM);
  EXPECT_EQ(node_pin(tree, 0, &r), ZOTREE_E_PARAM);
  EXPECT_EQ(node_pin(tree, 1, nullptr), ZOTREE_E_PARAM);
  EXPECT_EQ(node_pin_quiet(tree, 1, &r), ZOTREE_E_PARAM); // no root made
  EXPECT_EQ(node_pin_quiet(tree, 7, &r), ZOTREE_E_PARAM);
  EXPECT_EQ(record_allocate(nullptr, 3, 0, 1), ZOTREE_E_PARAM);
  EXPECT_EQ(record_allocate(tree, 0, 0, 1), ZOTREE_E_PARAM);
  EXPECT_EQ(record_allocate(tree, 3, 256, 1), ZOTREE_E_PARAM);
  EXPECT_EQ(record_resize(tree, 3, 0, 1), ZOTREE_E_NOTFOUND);
  EXPECT_EQ(ZoTreeNodeFree(nullptr, 2), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeNodeFree(tree, 0), ZOTREE_E_PARAM);
  node_release(tree, 5); // no record: ignored
  node_release(nullptr, 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(calls.log.empty());
}

TEST_F(StoreAccess, HighWaterAnswers) {
  // A positive answer is reported but the record stays and creation goes on.
  calls.highWaterAnswer = 5;
  EXPECT_EQ(record_allocate(tree, 30, 0, 1), 5);
  EXPECT_EQ(flags_of(30), 0u);
  EXPECT_EQ(high_water(), 55u);
  EXPECT_EQ(record_allocate(tree, 40, 0, 1), 0); // below the mark: not sent

  // A negative answer fails the allocation and takes the record out again.
  calls.highWaterAnswer = -7;
  EXPECT_EQ(record_allocate(tree, 60, 0, 1), -7);
  uint8_t *r = nullptr;
  EXPECT_EQ(node_pin_quiet(tree, 60, &r), ZOTREE_E_PARAM);
  EXPECT_EQ(tree->nodeTable->recordCount, 2u);
  EXPECT_EQ(calls.log, (Log{"high 55", "high 85"}));
}

TEST_F(StoreAccess, RefusedMarkLeavesNoHalfMadeRoot) {
  calls.highWaterAnswer = -7;
  uint8_t *r = nullptr;
  EXPECT_EQ(node_pin(tree, 1, &r), -7);
  EXPECT_EQ(tree->nodeTable->recordCount, 0u);
  // The mark has moved, so the next access makes the root without asking.
  calls.highWaterAnswer = 0;
  ASSERT_EQ(node_pin(tree, 1, &r), 0);
  EXPECT_EQ(br_child_offset(r), 38u);
  EXPECT_EQ(br_child_capacity(r), 1u);
  node_release(tree, 1);
  EXPECT_EQ(calls.log, (Log{"high 26", "created 1 1"}));
}

// ---- Cache lookup rules ----

TEST_F(StoreAccess, IndicesAcrossTheTableAreEachFound) {
  // Leaf neighbours, another leaf, another mid level, the top of the range:
  // each index finds its own record and size.
  const uint32_t far[] = {6, 255, 256, 5000, 70000, 1u << 20, (1u << 20) + 5, kHighestIndex};
  for (uint32_t index : far) ASSERT_EQ(record_allocate(tree, index, 1, index & 7), 0) << index;
  for (uint32_t index : far) {
    uint8_t *r = nullptr;
    ASSERT_EQ(node_pin_quiet(tree, index, &r), 0) << index;
    EXPECT_EQ(rec_index(r), index);
    EXPECT_EQ(node_record_size(r), record_size(1, index & 7));
    node_release(tree, index);
  }
  uint8_t *none = nullptr;
  for (uint32_t index : {7u, 257u, (1u << 20) + 6, kHighestIndex - 1}) {
    EXPECT_EQ(node_pin_quiet(tree, index, &none), ZOTREE_E_PARAM) << index;
  }
}

TEST_F(StoreAccess, SameLeafIndicesAreBothFound) {
  ASSERT_EQ(record_allocate(tree, 5, 0, 1), 0);
  ASSERT_EQ(record_allocate(tree, 517, 2, 3), 0);
  uint8_t *a = nullptr, *b = nullptr;
  ASSERT_EQ(node_pin_quiet(tree, 5, &a), 0);
  ASSERT_EQ(node_pin_quiet(tree, 517, &b), 0);
  EXPECT_EQ(rec_index(a), 5u);
  EXPECT_EQ(rec_index(b), 517u);
  EXPECT_EQ(rec_level(b), 2u);
  EXPECT_EQ(node_record_size(a), 14u);
  EXPECT_EQ(node_record_size(b), 26u + 24u + 12u);
  node_release(tree, 5);
  node_release(tree, 517);
  EXPECT_EQ(pin_count(5), 0);
  EXPECT_EQ(pin_count(517), 0);
}

TEST_F(StoreAccess, NewestEntryHidesOlderOnesAcrossGrowth) {
  ASSERT_EQ(record_allocate(tree, 7, 0, 1), 0);
  set_flags(7, 1);
  ASSERT_EQ(record_allocate(tree, 7, 0, 1), 0);
  set_flags(7, 2);
  EXPECT_EQ(flags_of(7), 2u);
  // Enough records to open many leaves and slabs; the newest must stay the
  // one found.
  for (uint32_t i = 100; i < 5000; ++i) ASSERT_EQ(record_allocate(tree, i, 0, 1), 0);
  EXPECT_EQ(tree->nodeTable->recordCount, 4902u); // the hidden one counts
  EXPECT_EQ(flags_of(7), 2u);
  for (uint32_t i = 100; i < 5000; i += 97) {
    uint8_t *r = nullptr;
    ASSERT_EQ(node_pin_quiet(tree, i, &r), 0);
    EXPECT_EQ(rec_index(r), i);
    node_release(tree, i);
  }
  // Releases by index reach the newest entry too.
  uint8_t *r = nullptr;
  ASSERT_EQ(node_pin_quiet(tree, 7, &r), 0);
  EXPECT_EQ(pin_count(7), kPinsCounted ? 1 : 0);
  node_release(tree, 7);
  EXPECT_EQ(pin_count(7), 0);
}

// ---- Resize ----

TEST_F(StoreAccess, ResizeKeepsContentsAndPin) {
  make_branch(9, 1, {11, 12, 13});
  uint8_t *r = nullptr;
  ASSERT_EQ(node_pin_quiet(tree, 9, &r), 0);
  rec_set_flags(r, 0x41);

  ASSERT_EQ(record_resize(tree, 9, 1, 2), 0);
  ASSERT_EQ(node_pin_quiet(tree, 9, &r), 0); // the old pointer is stale
  EXPECT_EQ(node_record_size(r), 46u);
  EXPECT_EQ(rec_flags(r), 0x41u);
  EXPECT_EQ(br_child(r, 0), 11u);
  EXPECT_EQ(br_child(r, 1), 12u);
  EXPECT_EQ(br_child_capacity(r), 3u); // fields are the caller's business
  EXPECT_EQ(pin_count(9), kPinsCounted ? 2 : 0);

  ASSERT_EQ(record_resize(tree, 9, 1, 5), 0);
  ASSERT_EQ(node_pin_quiet(tree, 9, &r), 0);
  EXPECT_EQ(node_record_size(r), 58u);
  EXPECT_EQ(br_child(r, 0), 11u);
  EXPECT_EQ(br_child(r, 1), 12u);
  for (uint32_t s = 2; s < 5; ++s) EXPECT_EQ(br_child(r, s), 0u) << s;
  EXPECT_EQ(pin_count(9), kPinsCounted ? 3 : 0);
  for (int i = 0; i < 3; ++i) node_release(tree, 9);
  EXPECT_EQ(pin_count(9), 0);
  EXPECT_EQ(tree->nodeTable->recordCount, 1u);
}

// ---- Node creation, pool, free ----

// Records resized again and again through many size classes and back:
// each resize frees the slot it leaves, which serves the next record of its
// class, so the memory held stops growing after the first round; and each
// record reads back as made.
TEST_F(StoreAccess, FreedSlotsServeTheNextRecords) {
  const uint32_t kCapacities[] = {1, 6, 20, 90, 400, 1200, 90, 6, 1};
  // Low indices, and some in the top levels of the table, two mid levels.
  std::vector<uint32_t> nodes;
  for (uint32_t i = 2; i < 200; ++i) nodes.push_back(i);
  for (uint32_t i = 0; i < 8; ++i) nodes.push_back((1 + i % 2) * kLowIndices + i * kLeafSlots + i);
  auto level_of = [](size_t k) { return uint32_t(2 + k % 7); };
  for (size_t k = 0; k < nodes.size(); ++k) ASSERT_EQ(record_allocate(tree, nodes[k], level_of(k), 1), 0);
  int64_t held = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (uint32_t capacity : kCapacities) {
      for (size_t k = 0; k < nodes.size(); ++k)
        ASSERT_EQ(record_resize(tree, nodes[k], level_of(k), capacity), 0);
    }
    for (size_t k = 0; k < nodes.size(); ++k) {
      uint8_t level = 0;
      ASSERT_EQ(ZoTreeGetLevel(tree, nodes[k], &level), 0);
      ASSERT_EQ(level, level_of(k)) << "node " << nodes[k];
    }
    if (round == 0) held = alloc_outstanding();
    EXPECT_EQ(alloc_outstanding(), held);
  }
}

TEST_F(StoreAccess, NodeNewDrawsFromThePool) {
  std::vector<uint32_t> got;
  for (int i = 0; i < 7; ++i) {
    uint32_t index = 0;
    ASSERT_EQ(ZoTreeNodeNew(tree, 0, &index), 0);
    got.push_back(index);
    if (i == 0) {
      EXPECT_EQ(tree->poolCount, 5u);
    }
  }
  EXPECT_EQ(got, (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(tree->poolCount, 5u);
  EXPECT_EQ(tree->nextIndex, 14u);

  // A branch of capacity 1, and a null out still makes the node.
  ASSERT_EQ(ZoTreeNodeNew(tree, 2, nullptr), 0);
  uint8_t *r = nullptr;
  ASSERT_EQ(node_pin_quiet(tree, 9, &r), 0);
  EXPECT_EQ(rec_level(r), 2u);
  EXPECT_EQ(br_child_offset(r), 50u);
  EXPECT_EQ(br_child_capacity(r), 1u);
  EXPECT_EQ(node_record_size(r), 54u);
  node_release(tree, 9);
  EXPECT_EQ(calls.log.back(), "created 9 2");
}

TEST_F(StoreAccess, NodeNewRefusesLevelsBeforeDrawing) {
  uint32_t index = 77;
  EXPECT_EQ(ZoTreeNodeNew(tree, 1, &index), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeNodeNew(tree, 256, &index), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeNodeNew(tree, 0xFFFFFFFFu, &index), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeNodeNew(nullptr, 0, &index), ZOTREE_E_PARAM);
  EXPECT_EQ(index, 77u);
  EXPECT_EQ(tree->nextIndex, 2u);
  ASSERT_EQ(ZoTreeNodeNew(tree, 255, &index), 0);
  EXPECT_EQ(index, 2u);
}

TEST_F(StoreAccess, RefusedCreationFreesTheNodeAndSpendsItsIndex) {
  calls.createdAnswer = -1;
  uint32_t index = 0;
  EXPECT_EQ(ZoTreeNodeNew(tree, 0, &index), -1);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(calls.log, (Log{"high 27", "created 2 0", "freed 2"}));
  EXPECT_EQ(flags_of(2), kFlagDetached);
  calls.createdAnswer = 0;
  ASSERT_EQ(ZoTreeNodeNew(tree, 0, &index), 0);
  EXPECT_EQ(index, 3u);

  // The root's creation refused the same way fails its access.
  calls.createdAnswer = -3;
  uint8_t *r = nullptr;
  EXPECT_EQ(node_pin(tree, 1, &r), -3);
  EXPECT_EQ(calls.log.back(), "freed 1");
}

TEST_F(StoreAccess, NodeFreeNotifiesChildrenBeforeParent) {
  ASSERT_EQ(record_allocate(tree, 21, 0, 1), 0);
  ASSERT_EQ(record_allocate(tree, 22, 0, 1), 0);
  make_branch(20, 1, {21, 22});
  make_branch(30, 2, {20});
  calls.log.clear();
  EXPECT_EQ(ZoTreeNodeFree(tree, 30), 0);
  EXPECT_EQ(calls.log, (Log{"freed 21", "freed 22", "freed 20", "freed 30"}));
  for (uint32_t i : {20u, 21u, 22u, 30u}) EXPECT_EQ(flags_of(i), kFlagDetached) << i;

  // A child already freed is not visited again; its parent still is.
  calls.log.clear();
  EXPECT_EQ(ZoTreeNodeFree(tree, 20), 0);
  EXPECT_EQ(calls.log, (Log{"freed 20"}));
}

TEST_F(StoreAccess, NodeFreeVisitsEachNodeOnceInADamagedTree) {
  // 40 lists itself and 41 twice; 41 lists 40 again, and 42, a branch of
  // its own level, which the walk must not enter (it goes down a level per
  // call, so its depth stays within the levels).
  ASSERT_EQ(record_allocate(tree, 41, 1, 1), 0);
  make_branch(40, 2, {40, 41, 41});
  make_branch(41, 1, {40, 42});
  make_branch(42, 1, {});
  calls.log.clear();
  EXPECT_EQ(ZoTreeNodeFree(tree, 40), 0);
  EXPECT_EQ(calls.log, (Log{"freed 41", "freed 40"}));
}

TEST_F(StoreAccess, NodeFreeStatusRules) {
  // Child 99 has no record: its failure is kept while later children go on.
  ASSERT_EQ(record_allocate(tree, 51, 0, 1), 0);
  make_branch(50, 1, {99, 51});
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC_EX, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ZoTreeNodeFree(tree, 50), ZOTREE_E_PARAM);
#if defined(_WIN32)
  testing::internal::GetCapturedStderr(); // the message went to a message box
#else
  EXPECT_NE(testing::internal::GetCapturedStderr().find("index 99"), std::string::npos);
#endif
  EXPECT_EQ(flags_of(51), kFlagDetached);

  // A set notification's answer wins over the children's failure.
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC_EX, reinterpret_cast<uintptr_t>(&on_freed));
  calls.freedAnswer = 4;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ZoTreeNodeFree(tree, 50), 4);
  testing::internal::GetCapturedStderr();
}

// ---- The bad-node message ----
// (a message box on Windows, where standard error shows nothing)
#if !defined(_WIN32)

// Runs a failing access of index and gives what it wrote to standard error.
std::string bad_node_output(ZoTree *tree, uint32_t index) {
  uint8_t *r = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(node_pin(tree, index, &r), ZOTREE_E_PARAM);
  EXPECT_EQ(r, nullptr);
  return testing::internal::GetCapturedStderr();
}

constexpr char kBadNode[] = "Bad node! (index %ld).";

TEST_F(StoreAccess, BadNodeMessageNamesTheIndex) {
  EXPECT_EQ(bad_node_output(tree, 7), "ZoTreeNodeLock: Bad node! (index 7).\n");
  EXPECT_EQ(bad_node_output(tree, 0xFFFFFFFFu), "ZoTreeNodeLock: Bad node! (index 4294967295).\n");
  EXPECT_TRUE(calls.log.empty()); // index 7 made no root
}

TEST_F(StoreAccess, BadNodeMessageTranslations) {
  struct Case {
    const char *translation;
    const char *shown;
  };
  const Case cases[] = {
      {"Noeud incorrect (%lu)", "Noeud incorrect (7)"},
      {"100%% faux: %d", "100% faux: 7"},
      {"Le noeud numero %ld est inconnu de cet arbre", "Le noeud numero 7 est inconnu de cet ar"},
      // A translation that would read arguments that are not there, or more
      // than one, is ignored.
      {"%s%s%n", "Bad node! (index 7)."},
      {"%ld et %ld", "Bad node! (index 7)."},
      {"%x", "Bad node! (index 7)."},
      {"sans numero", "Bad node! (index 7)."},
      {"trailing %", "Bad node! (index 7)."},
  };
  for (const Case &c : cases) {
    loc_set_translation(kBadNode, c.translation);
    EXPECT_EQ(bad_node_output(tree, 7), std::string("ZoTreeNodeLock: ") + c.shown + "\n") << c.translation;
  }
  EXPECT_EQ(std::string("Le noeud numero 7 est inconnu de cet ar").size(), 39u);
}
#endif

} // namespace

// Builds with integrity checks stop an export that leaves a pin behind: here
// a node-created notification pins the new node and keeps it.
#if WVTREEN_ASSERTS && GTEST_HAS_DEATH_TEST && !defined(_WIN32)
static int32_t ZOTREE_CALL keep_a_pin(ZoTree *tree, uint32_t index, uint32_t) {
  uint8_t *record = nullptr;
  return node_pin(tree, index, &record);
}

TEST(StoreAccessChecks, AnExportThatLeavesAPinStops) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  uint32_t out = 0;
  ASSERT_EQ(ZoTreeNodeNew(tree, 0, &out), 0); // balanced: no check fires
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC, reinterpret_cast<uintptr_t>(&keep_a_pin));
  EXPECT_DEATH(ZoTreeNodeNew(tree, 0, &out), "check failed: .*pinsHeld");
  ZoTreeDone(tree);
}
#endif
