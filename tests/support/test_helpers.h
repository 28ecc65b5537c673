// Test support shared by several test files: a fixture with a fresh handle,
// record readers and pokes, pin checks, the library's own pre-order walk,
// free nodes of any level and a log of the nodes the library creates.
#ifndef WVTREEN_TESTS_TEST_HELPERS_H
#define WVTREEN_TESTS_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "store/handle.h"
#include "store/node_access.h"
#include "wvtreen.h"

// Runs edit on the pinned record of index (also to read it), then releases
// it; a failed pin fails the test and leaves edit unrun.
template <class F> void poke_record(ZoTree *tree, uint32_t index, F edit) {
  uint8_t *rec = nullptr;
  ASSERT_EQ(node_pin(tree, index, &rec), 0);
  edit(rec);
  node_release(tree, index);
}

// A fresh handle for each test, done at the end, with poke on its records.
class TreeTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(ZoTreeNew(&tree), 0); }
  void TearDown() override { ZoTreeDone(tree); }
  // Runs edit on the pinned record of index (also to read it).
  template <class F> void poke(uint32_t index, F edit) { poke_record(tree, index, edit); }

  ZoTree *tree = nullptr;
};

// A TreeTest whose cases run both ways: with the tree's fast forms (the
// parameter true) and with every fast form off, so that each expectation
// holds for the full paths alone too. Trees a case makes itself come from
// new_tree, set the same way. INSTANTIATE_BOTH_WAYS(Suite) runs a suite so.
class BothWaysTreeTest : public TreeTest, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    TreeTest::SetUp();
    fast_forms_set(tree, GetParam());
  }
  int32_t new_tree(ZoTree **made) const {
    int32_t status = ZoTreeNew(made);
    if (status == 0) fast_forms_set(*made, GetParam());
    return status;
  }
};
std::string both_ways_name(const ::testing::TestParamInfo<bool> &info);
#define INSTANTIATE_BOTH_WAYS(suite)                                                                         \
  INSTANTIATE_TEST_SUITE_P(BothWays, suite, ::testing::Bool(), both_ways_name)

// A TreeTest that also requires every block allocated during the test to be
// given back by its end, and makes fresh pages in no child list.
class BalancedTreeTest : public TreeTest {
protected:
  void SetUp() override {
    start = alloc_outstanding();
    TreeTest::SetUp();
  }
  void TearDown() override {
    fault_disarm();
    TreeTest::TearDown();
    EXPECT_EQ(alloc_outstanding(), start);
  }
  std::vector<uint32_t> pages(uint32_t n);

  int64_t start = 0;
};

// The flags byte of node's record, pinned quietly (nothing is created); the
// record must exist (else the test fails and the answer is 0).
uint8_t record_flags(ZoTree *tree, uint32_t node);

// Whether node's record has its detached flag set; the record must exist
// (else the test fails and the answer is false).
bool is_detached(ZoTree *tree, uint32_t node);

// True when no record of tree is pinned, as between any two exported calls.
bool no_pins(ZoTree *tree);

// The nodes among nodes whose records are pinned, each followed by a space:
// "" when none is.
std::string pinned_nodes(ZoTree *tree, const std::vector<uint32_t> &nodes);

// The pre-order that the library's own steps walk from the root.
std::vector<uint32_t> walk(ZoTree *tree);

// A free node of any level: through the pool, or make_node for level 1,
// which the pool refuses.
uint32_t free_node(ZoTree *tree, uint32_t level);

// The nodes the library created, in order, as its node-created notification
// reported them; install with watch_created.
struct CreatedNodes {
  std::vector<uint32_t> indices;
  std::vector<uint32_t> levels; // levels[i] is the level of indices[i]
  void clear() {
    indices.clear();
    levels.clear();
  }
};

// The node-created notification (Ex form) that logs into the CreatedNodes
// its data points at.
int32_t ZOTREE_CALL note_created(ZoTree *, uintptr_t data, uint32_t index, uint32_t level);

// Sets note_created as tree's node-created notification, logging into log
// (which becomes the client data).
void watch_created(ZoTree *tree, CreatedNodes *log);

#endif
