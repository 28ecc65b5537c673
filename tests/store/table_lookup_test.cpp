// The node table never answers with a record that is hidden, replaced or
// gone: a lookup gives the newest record of its index, and taking the newest
// away shows the one it hid.
#include <gtest/gtest.h>

#include <iterator>

#include "platform/alloc.h"
#include "store/handle.h"
#include "store/node_access.h"
#include "store/node_table.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "wvtreen.h"

namespace {

struct TableLookup : TreeTest {

  // The record that pinning index gives, released again.
  uint8_t *record_of(uint32_t index) {
    uint8_t *record = nullptr;
    if (node_pin_quiet(tree, index, &record) != 0) return nullptr;
    node_release(tree, index);
    return record;
  }
  int32_t pins_of(uint32_t index) {
    return tree->nodeTable && table_find(tree->nodeTable, index) ? int32_t(node_pins(tree, index)) : -1;
  }
};

TEST_F(TableLookup, ANewRecordHidesAFoundOne) {
  ASSERT_EQ(record_allocate(tree, 5, 0, 1), 0);
  uint8_t *first = record_of(5);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(record_allocate(tree, 5, 2, 1), 0);
  uint8_t *second = record_of(5);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(rec_level(second), 2);
}

TEST_F(TableLookup, IndicesSharingASlotAreEachFound) {
  // 5 and 69 share a memo slot (and 5 and 517 a bucket of the first table).
  for (uint32_t index : {5u, 69u, 517u}) ASSERT_EQ(record_allocate(tree, index, 0, 1), 0);
  for (int round = 0; round < 3; ++round) {
    for (uint32_t index : {5u, 69u, 517u, 69u, 5u}) {
      uint8_t *record = nullptr;
      ASSERT_EQ(node_pin(tree, index, &record), 0);
      EXPECT_EQ(rec_index(record), index);
      node_release(tree, index);
      EXPECT_EQ(pins_of(index), 0);
    }
  }
}

TEST_F(TableLookup, AResizedRecordIsFoundAndKeepsItsPin) {
  ASSERT_EQ(record_allocate(tree, 9, 1, 1), 0);
  uint8_t *before = nullptr;
  ASSERT_EQ(node_pin(tree, 9, &before), 0);
  br_set_child_count(before, 0);
  ASSERT_EQ(record_resize(tree, 9, 1, 40), 0);
  EXPECT_EQ(pins_of(9), kPinsCounted ? 1 : 0);
  uint8_t *after = nullptr;
  ASSERT_EQ(node_pin(tree, 9, &after), 0);
  EXPECT_EQ(node_record_size(after), record_size(1, 40));
  node_release(tree, 9);
  node_release(tree, 9);
  EXPECT_EQ(pins_of(9), 0);
}

int32_t ZOTREE_CALL refuse_mark(ZoTree *, uint32_t) { return -1; }

TEST_F(TableLookup, ADroppedRecordIsNotFound) {
  // A refused high-water notification takes the new record out again; the
  // memo, which the insert filled, must forget it.
  ASSERT_EQ(ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC, reinterpret_cast<uintptr_t>(&refuse_mark)), 0);
  EXPECT_EQ(record_allocate(tree, 3, 0, 1), -1);
  EXPECT_EQ(record_of(3), nullptr);
  EXPECT_EQ(table_find(tree->nodeTable, 3), nullptr);
}

TEST_F(TableLookup, ADroppedRecordShowsTheOneItHid) {
  // A refused high-water notification drops the fresh record it was sent
  // for; a record dropped from the table shows the one it hid, and the
  // walk budget counts hidden records while they are hidden.
  ASSERT_EQ(record_allocate(tree, 30, 0, 1), 0);
  uint8_t *first = record_of(30);
  ASSERT_NE(first, nullptr);
  rec_set_flags(first, 0x41);
  uint32_t made = tree->nodeTable->recordCount;
  ASSERT_EQ(ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC, reinterpret_cast<uintptr_t>(&refuse_mark)), 0);
  EXPECT_EQ(record_allocate(tree, 80, 0, 1), -1); // a fresh index above the mark: dropped
  EXPECT_EQ(record_of(80), nullptr);
  ASSERT_EQ(ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC, 0), 0);
  ASSERT_EQ(record_allocate(tree, 30, 2, 1), 0); // hides the first
  EXPECT_EQ(rec_level(record_of(30)), 2);
  EXPECT_EQ(tree->nodeTable->recordCount, made + 1);
  EXPECT_EQ(node_walk_budget(tree), made + 3);
  table_record_drop(tree->nodeTable, 30);
  EXPECT_EQ(record_of(30), first);
  EXPECT_EQ(rec_flags(first), 0x41);
  EXPECT_EQ(tree->nodeTable->recordCount, made);
}

TEST_F(TableLookup, StackedRecordsShowAgainInTurn) {
  // Three records each for indices across the table (low leaves, a widened
  // low directory, two mid levels of the top), more hidden ones than the
  // first hidden array holds; dropped newest first, index by index in
  // turn, each drop shows the record the dropped one hid.
  const uint32_t kIndices[] = {5, 300, 5000, kLowIndices + 7, 3 * kLowIndices + 9};
  const uint32_t kDepth = 3;
  auto tag = [](uint32_t k, uint32_t depth) { return uint8_t(k << 4 | depth); };
  for (uint32_t depth = 0; depth < kDepth; ++depth) {
    for (uint32_t k = 0; k < std::size(kIndices); ++k) {
      ASSERT_EQ(record_allocate(tree, kIndices[k], 0, 1), 0);
      rec_set_flags(record_of(kIndices[k]), tag(k, depth));
    }
  }
  uint32_t records = tree->nodeTable->recordCount;
  for (uint32_t depth = kDepth; depth-- > 0;) {
    for (uint32_t k = 0; k < std::size(kIndices); ++k) {
      SCOPED_TRACE("index " + std::to_string(kIndices[k]) + ", depth " + std::to_string(depth));
      uint8_t *record = record_of(kIndices[k]);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(rec_flags(record), tag(k, depth));
      table_record_drop(tree->nodeTable, kIndices[k]);
      EXPECT_EQ(tree->nodeTable->recordCount, --records);
    }
  }
  for (uint32_t index : kIndices) EXPECT_EQ(record_of(index), nullptr) << index;
}

TEST_F(TableLookup, AFailedRecordThatWouldHideKeepsTheOneFound) {
  // Eight hidden records fill the first hidden array; a ninth must grow it.
  // Each allocation of that record fails in turn and leaves the newest
  // record found as it was.
  const uint32_t kIndex = 40;
  const uint8_t kNewest = 0x5A;
  for (uint32_t n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    ZoTreeDone(tree);
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(record_allocate(tree, kIndex, 0, 1), 0);
    rec_set_flags(record_of(kIndex), kNewest);
    uint32_t records = tree->nodeTable->recordCount;
    fault_arm(n);
    int32_t status = record_allocate(tree, kIndex, 2, 1);
    bool fired = fault_fired();
    fault_disarm();
    if (!fired) {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(rec_level(record_of(kIndex)), 2);
      break;
    }
    EXPECT_EQ(status, ZOTREE_E_NOMEM);
    EXPECT_EQ(rec_flags(record_of(kIndex)), kNewest);
    EXPECT_EQ(tree->nodeTable->recordCount, records);
  }
}

TEST_F(TableLookup, APageSlotFreedByADropServesTheNextPage) {
  // A refused high-water notification drops the page it was sent for; the
  // next pages take slots from the page class as before (one of them the
  // freed one), each a page record of its own.
  ASSERT_EQ(ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC, reinterpret_cast<uintptr_t>(&refuse_mark)), 0);
  EXPECT_EQ(record_allocate(tree, 80, 0, 1), -1);
  ASSERT_EQ(ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC, 0), 0);
  for (uint32_t index = 2; index < 6; ++index) {
    ASSERT_EQ(record_allocate(tree, index, 0, 1), 0);
    uint8_t *record = record_of(index);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(node_record_size(record), kPageRecordSize) << index;
    EXPECT_EQ(rec_index(record), index);
  }
}

} // namespace
