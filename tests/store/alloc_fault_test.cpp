// Allocation failure at every allocation site of the handle and node store,
// through the fault seam: each gives its status, leaves the tree usable and
// leaks nothing.
#include <gtest/gtest.h>

#include <string>

#include "platform/alloc.h"
#include "store/handle.h"
#include "store/node_access.h"
#include "store/node_table.h"
#include "store/record.h"
#include "wvtreen.h"

namespace {

int g_notifications = 0;

int32_t ZOTREE_CALL count_high(ZoTree *, uint32_t) {
  ++g_notifications;
  return 0;
}
int32_t ZOTREE_CALL count_created(ZoTree *, uint32_t, uint32_t) {
  ++g_notifications;
  return 0;
}

// Seam passes of a pool entry made afresh: the entry, and its memory.
constexpr uint32_t kEntryCalls = 2;

class StoreFault : public ::testing::Test {
protected:
  void SetUp() override {
    start = alloc_outstanding();
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC, reinterpret_cast<uintptr_t>(&count_high));
    ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC, reinterpret_cast<uintptr_t>(&count_created));
    g_notifications = 0;
  }
  void TearDown() override {
    fault_disarm();
    ZoTreeDone(tree);
    EXPECT_EQ(alloc_outstanding(), start);
  }
  int32_t pin_root() {
    uint8_t *r = nullptr;
    int32_t status = node_pin(tree, 1, &r);
    if (status == 0) node_release(tree, 1);
    return status;
  }
  ZoTree *tree = nullptr;
  int64_t start = 0;
};

TEST(StoreFaultHandle, HandleAllocationFails) {
  int64_t start = alloc_outstanding();
  ZoTree *tree = reinterpret_cast<ZoTree *>(1);
  fault_arm(1);
  EXPECT_EQ(ZoTreeNew(&tree), ZOTREE_E_NOMEM);
  EXPECT_TRUE(fault_fired());
  fault_disarm();
  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(alloc_outstanding(), start);
}

// The first access makes, in order: the cache header, its buckets, the
// root's record. Each failing leaves no cache or record, and no notification.
TEST_F(StoreFault, FirstAccessSites) {
  for (uint32_t site = 1; site <= 3; ++site) {
    fault_arm(site);
    EXPECT_EQ(pin_root(), ZOTREE_E_NOMEM) << site;
    EXPECT_TRUE(fault_fired());
    fault_disarm();
    EXPECT_EQ(g_notifications, 0);
    uintptr_t mark = 1;
    ZoTreeGet(tree, ZOTREE_ATTR_HIGH_WATER, &mark);
    EXPECT_EQ(mark, 0u);
    if (site < 3) {
      EXPECT_EQ(tree->nodeTable, nullptr) << site;
    } else {
      EXPECT_EQ(tree->nodeTable->recordCount, 0u);
    }
  }
  EXPECT_EQ(pin_root(), 0);
  EXPECT_EQ(g_notifications, 2);
}

TEST_F(StoreFault, ResizeFailureKeepsTheOldRecord) {
  ASSERT_EQ(pin_root(), 0);
  fault_arm(1);
  EXPECT_EQ(record_resize(tree, 1, 1, 8), ZOTREE_E_NOMEM);
  fault_disarm();
  uint8_t *r = nullptr;
  ASSERT_EQ(node_pin(tree, 1, &r), 0);
  EXPECT_EQ(node_record_size(r), 42u);
  EXPECT_EQ(br_child_capacity(r), 1u);
  node_release(tree, 1);
}

TEST_F(StoreFault, PoolRefill) {
  // No entry at all: nothing drawn.
  uint32_t index = 0;
  fault_arm(1);
  EXPECT_EQ(ZoTreeNodeNew(tree, 0, &index), ZOTREE_E_NOMEM);
  fault_disarm();
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(tree->poolCount, 0u);
  EXPECT_EQ(tree->nextIndex, 2u);

  // A refill stopped after three entries still serves.
  fault_arm(3 * kEntryCalls + 1);
  EXPECT_EQ(ZoTreeNodeNew(tree, 0, &index), 0);
  fault_disarm();
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(tree->poolCount, 2u);
  EXPECT_EQ(tree->nextIndex, 5u);
  for (uint32_t expected : {3u, 4u, 5u}) {
    ASSERT_EQ(ZoTreeNodeNew(tree, 0, &index), 0);
    EXPECT_EQ(index, expected);
  }
}

TEST_F(StoreFault, NodeRecordFailureSpendsTheIndex) {
  ASSERT_EQ(pin_root(), 0);
  uint32_t index = 0;
  // Six pool entries, then the record.
  fault_arm(6 * kEntryCalls + 1);
  EXPECT_EQ(ZoTreeNodeNew(tree, 2, &index), ZOTREE_E_NOMEM);
  fault_disarm();
  uint8_t *r = nullptr;
  EXPECT_EQ(node_pin_quiet(tree, 2, &r), ZOTREE_E_PARAM);
  ASSERT_EQ(ZoTreeNodeNew(tree, 2, &index), 0);
  EXPECT_EQ(index, 3u);
}

TEST_F(StoreFault, BadNodeScratchFailureStillShowsTheMessage) {
  ASSERT_EQ(pin_root(), 0);
  uint8_t *r = nullptr;
  testing::internal::CaptureStderr();
  fault_arm(1);
  EXPECT_EQ(node_pin(tree, 7, &r), ZOTREE_E_PARAM);
  EXPECT_TRUE(fault_fired());
  fault_disarm();
#if defined(_WIN32)
  testing::internal::GetCapturedStderr(); // the message went to a message box
#else
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZoTreeNodeLock: Bad node! (index 7).\n");
#endif
}

TEST_F(StoreFault, FailedRecordInANewLeafKeepsTheTable) {
  // Each allocation of a record that needs new table levels fails in turn,
  // in a fresh table of 254 records: its pass of the seam, then each level
  // (256 opens a leaf, 5000 widens the low directory and opens a leaf, 2^20
  // makes the top level, a mid level and a leaf) and a slab when its class
  // has no room. Each failure leaves no record and every other in place.
  struct Case {
    uint32_t index;
    uint32_t levels; // table levels the record makes
  };
  for (const Case &c : {Case{256, 1}, Case{5000, 2}, Case{kLowIndices, 3}}) {
    SCOPED_TRACE("index " + std::to_string(c.index));
    uint32_t points = 0;
    for (uint32_t n = 1;; ++n) {
      ZoTreeDone(tree);
      ASSERT_EQ(ZoTreeNew(&tree), 0);
      for (uint32_t i = 2; i < 256; ++i) ASSERT_EQ(record_allocate(tree, i, 0, 1), 0);
      fault_arm(n);
      int32_t status = record_allocate(tree, c.index, 0, 1);
      bool fired = fault_fired();
      fault_disarm();
      if (!fired) {
        ASSERT_EQ(status, 0);
        break;
      }
      ++points;
      EXPECT_EQ(status, ZOTREE_E_NOMEM);
      uint8_t *r = nullptr;
      EXPECT_EQ(node_pin_quiet(tree, c.index, &r), ZOTREE_E_PARAM);
      EXPECT_EQ(tree->nodeTable->recordCount, 254u);
      for (uint32_t i = 2; i < 256; ++i) {
        ASSERT_EQ(node_pin_quiet(tree, i, &r), 0) << i;
        node_release(tree, i);
      }
    }
    EXPECT_GE(points, 1 + c.levels);
  }
}

// One of each: tree, pool, cache, records, resize, growth, bad-node scratch.
// Run with every allocation failing in turn; whatever fails says "not enough
// memory" and Done gives every block back.
int32_t store_workout(ZoTree **out) {
  int32_t status = ZoTreeNew(out);
  if (status != 0) return status;
  ZoTree *tree = *out;
  uint32_t index = 0;
  for (int i = 0; i < 8; ++i) {
    status = ZoTreeNodeNew(tree, i % 2 ? 2 : 0, &index);
    if (status != 0) return status;
  }
  uint8_t *r = nullptr;
  status = node_pin(tree, 1, &r);
  if (status != 0) return status;
  node_release(tree, 1);
  status = record_resize(tree, 1, 1, 4);
  if (status != 0) return status;
  for (uint32_t i = 100; i < 700; ++i) {
    status = record_allocate(tree, i, 0, 1);
    if (status != 0) return status;
  }
  testing::internal::CaptureStderr();
  status = node_pin(tree, 9999, &r);
  std::string shown = testing::internal::GetCapturedStderr();
#if defined(_WIN32)
  if (status != ZOTREE_E_PARAM) return -1; // the message went to a message box
#else
  if (status != ZOTREE_E_PARAM || shown != "ZoTreeNodeLock: Bad node! (index 9999).\n") return -1;
#endif
  return ZoTreeNodeFree(tree, 3);
}

TEST(StoreFaultSweep, EveryAllocationFailsCleanly) {
  int64_t start = alloc_outstanding();
  uint32_t n = 1;
  for (;; ++n) {
    ZoTree *tree = nullptr;
    fault_arm(n);
    int32_t status = store_workout(&tree);
    bool fired = fault_fired();
    fault_disarm();
    ZoTreeDone(tree);
    EXPECT_EQ(alloc_outstanding(), start) << "allocation " << n;
    if (!fired) {
      EXPECT_EQ(status, 0);
      break;
    }
    // A failed growth and a failed bad-node scratch are absorbed.
    EXPECT_TRUE(status == ZOTREE_E_NOMEM || status == 0) << "allocation " << n << ": " << status;
  }
  EXPECT_GT(n, 600u);
}

} // namespace
