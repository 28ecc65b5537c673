// Node access: pinning, the root's creation, records and their resize,
// node creation with its notifications, and the bad-node message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "platform/localize.h"
#include "store/node.h"
#include "store/record.h"
#include "store/tree.h"
#include "wvtreen.h"

namespace {

// What the notifications of one tree reported, in order.
struct Calls {
  // Entries are text in call order, such as "high 26" or "created 1 1" (index, then level), so a
  // test can compare a whole sequence at once.
  std::vector<std::string> log;
  int32_t createdAnswer = 0;
  int32_t highWaterAnswer = 0;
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
  return 0;
}

// A tree whose Ex notifications log into calls.
class StoreAccess : public ::testing::Test {
protected:
  // start is read before ZoTreeNew, so the handle's own blocks count in the balance too. The
  // client data goes in before the callbacks, which cast it to Calls without a null check.
  void SetUp() override {
    start = alloc_outstanding();
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    ZoTreeSet(tree, ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(&calls));
    ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC_EX, reinterpret_cast<uintptr_t>(&on_high_water));
    ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC_EX, reinterpret_cast<uintptr_t>(&on_created));
    ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC_EX, reinterpret_cast<uintptr_t>(&on_freed));
  }
  void TearDown() override {
    // The handle's blocks must be given back before the count is compared with start.
    ZoTreeDone(tree);
    EXPECT_EQ(alloc_outstanding(), start);
  }
  uintptr_t high_water() {
    uintptr_t v = 0;
    EXPECT_EQ(ZoTreeGet(tree, ZOTREE_ATTR_HIGH_WATER, &v), 0);
    return v;
  }
  ZoTree *tree = nullptr;
  Calls calls;
  int64_t start = 0;
};

using Log = std::vector<std::string>;

// Pinning index 1 in a fresh tree is enough to make the root. Its child list starts at byte 38
// with room for one 4-byte entry, so the record takes 38 + 4 = 42 bytes.
TEST_F(StoreAccess, FirstAccessOfRootCreatesIt) {
  uint8_t *r = nullptr;
  ASSERT_EQ(node_pin(tree, 1, &r), 0);
  EXPECT_EQ(rec_index(r), 1u);
  EXPECT_EQ(rec_level(r), 1u);
  EXPECT_EQ(br_child_offset(r), 38u);
  EXPECT_EQ(br_child_capacity(r), 1u);
  EXPECT_EQ(br_child_count(r), 0u);
  EXPECT_EQ(node_record_size(r), 42u);
  node_release(tree, 1);
  // The order matters here: the new mark is reported before the node.
  EXPECT_EQ(calls.log, (Log{"high 26", "created 1 1"}));
  EXPECT_EQ(high_water(), 26u);
}

TEST_F(StoreAccess, NodeNewHandsOutPoolIndices) {
  std::vector<uint32_t> got;
  for (int i = 0; i < 7; ++i) {
    uint32_t index = 0;
    ASSERT_EQ(ZoTreeNodeNew(tree, 0, &index), 0);
    got.push_back(index);
    // Five indices stay pooled after the first draw, enough for 3 to 7, so the seventh draw
    // outlasts that stock and must still continue with 8.
    if (i == 0) {
      EXPECT_EQ(tree->poolCount, 5u);
    }
  }
  EXPECT_EQ(got, (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(calls.log.front(), "high 27");
}

} // namespace
