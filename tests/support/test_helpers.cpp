// Test support shared by several test files; see test_helpers.h.
#include "support/test_helpers.h"

#include "store/handle.h"
#include "store/node_table.h"
#include "store/record.h"
#include "support/tree_fixture.h"

uint8_t record_flags(ZoTree *tree, uint32_t node) {
  uint8_t *rec = nullptr;
  EXPECT_EQ(node_pin_quiet(tree, node, &rec), 0) << "node " << node << " has no record";
  // EXPECT_EQ does not end the function, so after a failed pin rec can still be null; the answer
  // is then 0.
  uint8_t flags = rec ? rec_flags(rec) : 0;
  node_release(tree, node);
  return flags;
}

bool is_detached(ZoTree *tree, uint32_t node) { return (record_flags(tree, node) & kFlagDetached) != 0; }

bool no_pins(ZoTree *tree) {
  // A handle without a node table has no records to visit, so nothing can be pinned.
  if (!tree->nodeTable) return true;
  bool none = true;
  table_each_record(tree->nodeTable, [&](uint32_t, const uint8_t *record) {
    // The count is read from the record itself, without pinning it, which would change what is
    // being checked.
    if (arena_pins(record) != 0) none = false;
  });
  return none;
}

std::string pinned_nodes(ZoTree *tree, const std::vector<uint32_t> &nodes) {
  std::string out;
  for (uint32_t n : nodes) {
    if (node_pins(tree, n) != 0) out += std::to_string(n) + " ";
  }
  return out;
}

std::vector<uint32_t> walk(ZoTree *tree) {
  // The root is put in by hand, since each step gives only the node after the one passed in.
  std::vector<uint32_t> order{1};
  uint32_t node = 1;
  while (ZoTreeNext(tree, node, &node) == 0) order.push_back(node);
  return order;
}

uint32_t free_node(ZoTree *tree, uint32_t level) {
  if (level == 1) return make_node(tree, 1);
  uint32_t node = 0;
  EXPECT_EQ(ZoTreeNodeNew(tree, level, &node), 0);
  return node;
}

int32_t ZOTREE_CALL note_created(ZoTree *, uintptr_t data, uint32_t index, uint32_t level) {
  CreatedNodes *log = reinterpret_cast<CreatedNodes *>(data);
  log->indices.push_back(index);
  log->levels.push_back(level);
  return 0;
}

void watch_created(ZoTree *tree, CreatedNodes *log) {
  // The data goes in before the callback, so note_created never runs without its log; log must
  // outlive the last node creation it is installed for.
  ZoTreeSet(tree, ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(log));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC_EX, reinterpret_cast<uintptr_t>(&note_created));
}

std::vector<uint32_t> BalancedTreeTest::pages(uint32_t n) {
  std::vector<uint32_t> made;
  // Indices come from tree->nextIndex, so they are consecutive: from 2, pages(3) gives 2, 3, 4.
  for (uint32_t i = 0; i < n; ++i) made.push_back(make_node(tree, 0));
  return made;
}

std::string both_ways_name(const ::testing::TestParamInfo<bool> &info) {
  return info.param ? "Fast" : "Full";
}
