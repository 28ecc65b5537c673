// Fuzz target: random edits on well-formed trees. The input shapes a tree
// (built with the test support's builder), then chooses edits; after each
// one the invariant checker must find the tree sound, the library's own
// pre-order walk must match the records, and the position of a node must
// lead back to it. Any disagreement aborts, which the fuzzer reports.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"

namespace {

// Trees stay small enough that the checker runs in microseconds.
constexpr uint32_t kMaxNodes = 80;
constexpr uint32_t kMaxEdits = 48;

[[noreturn]] void fail(const char *what, const std::string &detail) {
  std::fprintf(stderr, "edit fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

// Appends an outline for a node of level to out: children chosen by the
// input, at most kMaxNodes nodes in all.
void outline(ByteReader *in, uint32_t level, uint32_t *nodes, std::string *out) {
  *out += char('0' + level);
  ++*nodes;
  if (level == 0) return;
  uint32_t children = in->u8() % 5;
  if (children == 0) return;
  *out += '(';
  for (uint32_t i = 0; i < children && *nodes < kMaxNodes; ++i) {
    if (i != 0) *out += ' ';
    outline(in, level - 1, nodes, out);
  }
  *out += ')';
}

// The library's pre-order walk from the root.
std::vector<uint32_t> walked(ZoTree *tree) {
  std::vector<uint32_t> order{1};
  uint32_t cur = 1;
  while (order.size() <= 4 * kMaxNodes + 8 && ZoTreeNext(tree, cur, &cur) == 0) order.push_back(cur);
  return order;
}

std::string list_text(const std::vector<uint32_t> &v) {
  std::string s;
  for (uint32_t x : v) s += std::to_string(x) + " ";
  return s;
}

// The checks after every edit.
void check(ZoTree *tree, ByteReader *in, const char *edit) {
  std::string fault = check_tree(tree);
  if (!fault.empty()) fail(edit, fault);
  std::vector<uint32_t> model = preorder_model(tree);
  std::vector<uint32_t> walk = walked(tree);
  if (walk != model) fail(edit, "walk " + list_text(walk) + "!= records " + list_text(model));
  // A node's position among its level in the tree leads back to it.
  uint32_t node = model[in->u8() % model.size()];
  uint8_t level = 0;
  uint32_t position = 0;
  uint32_t found = 0;
  if (ZoTreeGetLevel(tree, node, &level) != 0 || ZoTreeNodeCount(tree, node, 255, &position) != 0 ||
      ZoTreeFindNode(tree, 1, position, level, &found) != 0 || found != node) {
    fail(edit, "position of " + std::to_string(node) + " does not lead back to it");
  }
}

// A node to edit: one in the tree, or one made for the edit.
uint32_t pick(ZoTree *tree, ByteReader *in, const std::vector<uint32_t> &placed,
              std::vector<uint32_t> *loose) {
  uint8_t b = in->u8();
  if (b < 200 || placed.empty()) {
    if (!loose->empty() && (b & 1)) return loose->back();
    return placed.empty() ? 1 : placed[b % placed.size()];
  }
  uint32_t node = 0;
  if (ZoTreeNodeNew(tree, (b & 1) ? 0 : b % 4, &node) == 0) loose->push_back(node);
  return node;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ByteReader in{data, size, 0};
  uint32_t rootLevel = 1 + in.u8() % 4;
  std::string shape_outline;
  uint32_t nodes = 0;
  outline(&in, rootLevel, &nodes, &shape_outline);

  ZoTree *tree = nullptr;
  if (ZoTreeNew(&tree) != 0) return 0;
  build_tree(tree, shape_outline.c_str());
  check(tree, &in, "build");
  std::vector<uint32_t> loose;
  for (uint32_t i = 0; i < kMaxEdits && !in.empty(); ++i) {
    std::vector<uint32_t> placed = preorder_model(tree);
    // A node placed once is no longer loose: once deleted it is freed, and
    // a freed node is the client's to drop, not to place again.
    std::erase_if(loose,
                  [&](uint32_t n) { return std::find(placed.begin(), placed.end(), n) != placed.end(); });
    uint32_t a = pick(tree, &in, placed, &loose);
    uint32_t b = pick(tree, &in, placed, &loose);
    uint32_t count = 1 + in.u8() % 4;
    uint32_t out = 0;
    const char *edit = "";
    switch (in.u8() % 7) {
    case 0:
      edit = "add";
      ZoTreeNodeAdd(tree, a, b, &out);
      break;
    case 1:
      edit = "insert";
      ZoTreeInsert(tree, &a, b);
      break;
    case 2:
      edit = "move";
      ZoTreeNodeMoveEx(tree, a, b, count);
      break;
    case 3:
      edit = "extract";
      ZoTreeNodeExtract(tree, a);
      break;
    case 4:
      edit = "delete";
      ZoTreeNodeDelete(tree, a, count);
      break;
    case 5:
      edit = "delete if barren";
      ZoTreeNodeDelIfBarren(tree, a);
      break;
    default: {
      // Queries between edits refresh positions the next edit relies on.
      edit = "queries";
      std::vector<uint32_t> known = placed;
      drive(tree, &in, &known, DriveOptions{4, false, false});
      break;
    }
    }
    check(tree, &in, edit);
  }
  ZoTreeDone(tree);
  return 0;
}
