// Fuzz target: random edits on well-formed trees. The input shapes a tree
// (built with the test support's builder), then chooses edits; a failed
// edit that promises to change nothing must leave the shape as it was, and
// after each one the invariant checker must find the tree sound, the
// library's own pre-order walk must match the records, the position of a
// node must lead back to it, a shown node's range position must lead back
// to it, and row and column steps must follow the rows worked out from the
// records. Any disagreement aborts, which the fuzzer reports.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "store/list_form.h"
#include "support/tree_fixture.h"
#include "support/view_model.h"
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

// A view chosen by the input: shown levels, 1 to 4 pages to a row, and a
// byte for each index below a bound, some of them collapsed.
struct FuzzView {
  std::vector<uint8_t> flags;
  ZoTreeView view{};
};

FuzzView fuzz_view(ByteReader *in) {
  FuzzView v;
  uint8_t shownLevels = in->u8(), collapseEvery = in->u8() % 8;
  v.flags.assign(64 + in->u8() % 192, ZOTREE_VIEW_EXPANDED);
  for (size_t i = 0; collapseEvery != 0 && i < v.flags.size(); i += collapseEvery) v.flags[i] = 0;
  for (uint32_t l = 0; l < 8; ++l) v.view.levelShown[l] = (shownLevels >> l) & 1;
  v.view.pagesPerRow = uint16_t(1 + in->u8() % 4);
  v.view.nodeFlags = v.flags.data();
  v.view.nodeFlagCount = uint32_t(v.flags.size());
  return v;
}

bool has_open_byte(const ZoTreeView &v, uint32_t n) { return n < v.nodeFlagCount && (v.nodeFlags[n] & 1); }

// Whether the range descent reaches node: every shown ancestor is expanded
// and has a byte, and [low, low + width] is wide enough that each step on
// the way down is at least 1 (each level halves what the children's count
// leaves, at worst).
bool range_reaches(const ZoTreeView &v, const Model &m, uint32_t node, uint64_t width) {
  uint64_t needed = 1;
  for (uint32_t a = node; a != 1;) {
    a = m.parent.at(a);
    if (shown(v, m.level.at(a)) && !has_open_byte(v, a)) return false;
    needed *= 4 * m.children.at(a).size();
    if (needed > width) return false;
  }
  return true;
}

// The range round trip of node: its position gives it back, or for a page
// the first page of its row among its parent's children.
void check_range(ZoTree *tree, const ZoTreeView &v, const Model &m, uint32_t node, uint32_t low,
                 const char *edit) {
  const uint32_t width = 0xF0000000u;
  if (!shown(v, m.level.at(node)) || !range_reaches(v, m, node, width)) return;
  uint32_t expected = node;
  if (m.level.at(node) == 0 && node != 1) {
    const std::vector<uint32_t> &peers = m.children.at(m.parent.at(node));
    size_t slot = size_t(std::find(peers.begin(), peers.end(), node) - peers.begin());
    expected = peers[slot / v.pagesPerRow * v.pagesPerRow];
  }
  uint32_t position = 0, found = 0;
  int32_t a = ZoTreePosFromNode(tree, &v, node, low, low + width, &position);
  int32_t b = ZoTreeNodeFromPos(tree, &v, low, low + width, position, &found);
  if (a != 0 || b != 0 || found != expected) {
    fail(edit, "range position " + std::to_string(position) + " of " + std::to_string(node) + " gives " +
                   std::to_string(found) + " (" + std::to_string(a) + ", " + std::to_string(b) + "), not " +
                   std::to_string(expected));
  }
}

// One row or column step of node and what the layout says it gives.
void expect_step(ZoTree *tree, const ZoTreeView &v, uint32_t node, const char *what,
                 int32_t(ZOTREE_CALL *step)(ZoTree *, const ZoTreeView *, uint32_t, uint32_t *),
                 uint32_t want, const char *edit) {
  uint32_t out = 0;
  int32_t status = step(tree, &v, node, &out);
  int32_t wantStatus = want != 0 ? 0 : ZOTREE_E_PATH;
  if (status != wantStatus || out != want) {
    fail(edit, std::string(what) + " of " + std::to_string(node) + " gives " + std::to_string(out) + " (" +
                   std::to_string(status) + "), not " + std::to_string(want));
  }
}

// Row and column steps of a shown, visible node against the layout.
void check_rows(ZoTree *tree, const ZoTreeView &v, const Model &m, uint32_t node, const char *edit) {
  Layout lay = layout_of(v, m, 1);
  if (!shown(v, m.level.at(node)) ||
      std::find(lay.visible.begin(), lay.visible.end(), node) == lay.visible.end())
    return;
  size_t i = lay.rowIndex.at(row_of(v, m, lay, node));
  expect_step(tree, v, node, "next row", ZoTreeNextRow, i + 1 < lay.rows.size() ? lay.rows[i + 1] : 0, edit);
  expect_step(tree, v, node, "previous row", ZoTreePrevRow, i > 0 ? lay.rows[i - 1] : 0, edit);
  uint32_t right = 0, left = 0;
  if (m.level.at(node) == 0) {
    uint32_t group = lay.groupOf.at(node), number = lay.numberOf.at(node), w = v.pagesPerRow;
    right = (number + 1) % w ? page_numbered(lay, group, number + 1) : 0;
    left = number % w ? page_numbered(lay, group, number - 1) : 0;
  }
  expect_step(tree, v, node, "next column", ZoTreeNextCol, right, edit);
  expect_step(tree, v, node, "previous column", ZoTreePrevCol, left, edit);
}

// The nodes a batch walk gives from start, room at a time, up to its end.
std::vector<uint32_t> batch_walked(ZoTree *tree, uint32_t walk, uint32_t start, const ZoTreeView *view,
                                   uint32_t room, const char *edit) {
  std::vector<uint32_t> order{start};
  wvtreenWalkCursor cursor = {walk, 1, start, 0, 0, 0};
  std::vector<uint32_t> batch(room);
  for (uint32_t calls = 0; calls <= 4 * kMaxNodes + 8; ++calls) {
    uint32_t filled = 0;
    int32_t status = wvtreenWalk(tree, &cursor, view, batch.data(), room, &filled);
    order.insert(order.end(), batch.begin(), batch.begin() + filled);
    if (status == ZOTREE_E_PATH) return order;
    if (status != 0)
      fail(edit, "batch walk " + std::to_string(walk) + " fails with " + std::to_string(status));
  }
  fail(edit, "batch walk " + std::to_string(walk) + " does not end");
}

// The checks after every edit.
void check(ZoTree *tree, ByteReader *in, const char *edit) {
  std::string fault = check_tree(tree);
  if (!fault.empty()) fail(edit, fault);
  std::vector<uint32_t> model = preorder_model(tree);
  std::vector<uint32_t> walk = walked(tree);
  if (walk != model) fail(edit, "walk " + list_text(walk) + "!= records " + list_text(model));
  std::vector<uint32_t> batched = batch_walked(tree, WVTREEN_WALK_NEXT, 1, nullptr, 1 + in->u8() % 8, edit);
  if (batched != model) fail(edit, "batch walk " + list_text(batched) + "!= records " + list_text(model));
  // A node's position among its level in the tree leads back to it.
  uint32_t node = model[in->u8() % model.size()];
  uint8_t level = 0;
  uint32_t position = 0;
  uint32_t found = 0;
  if (ZoTreeGetLevel(tree, node, &level) != 0 || ZoTreeNodeCount(tree, node, 255, &position) != 0 ||
      ZoTreeFindNode(tree, 1, position, level, &found) != 0 || found != node) {
    fail(edit, "position of " + std::to_string(node) + " does not lead back to it");
  }
  // The display mapping of another node under a view the input chooses.
  FuzzView v = fuzz_view(in);
  Model m = read_model(tree);
  uint32_t shownNode = model[in->u8() % model.size()];
  check_range(tree, v.view, m, shownNode, in->u16(), edit);
  check_rows(tree, v.view, m, shownNode, edit);
  // The batch row walk from the first row gives every row of the layout.
  Layout lay = layout_of(v.view, m, 1);
  if (!lay.rows.empty()) {
    std::vector<uint32_t> rows =
        batch_walked(tree, WVTREEN_WALK_NEXT_ROW, lay.rows[0], &v.view, 1 + in->u8() % 8, edit);
    if (rows != lay.rows) fail(edit, "batch rows " + list_text(rows) + "!= layout " + list_text(lay.rows));
  }
}

// A failed edit that promises to change nothing must not have: the shape
// before it is given.
void check_unchanged(ZoTree *tree, int32_t status, bool promises, const std::string &before, const char *edit,
                     uint32_t a, uint32_t b) {
  if (status >= 0 || !promises) return;
  std::string after = shape(tree);
  if (after != before) {
    fail(edit, "of " + std::to_string(a) + " and " + std::to_string(b) + " failed with " +
                   std::to_string(status) + " but changed " + before + " to " + after);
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
  // The first byte's spare bits pick when lists of pages move into blocks,
  // so that small trees take that path too: never early, or from 2, 4 or 8.
  const uint32_t kFrom[] = {0, 2, 4, 8};
  if (size > 0) page_blocks_set_from(tree, kFrom[(data[0] >> 2) % 4]);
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
    std::string before = shape(tree);
    int32_t status = 0;
    // Moves, extracts and deletes are all or nothing. An add changes
    // nothing when it refuses up front: above the root's level, a node of
    // the root's level or one already placed; a level-1 intermediate it
    // cannot make, or memory, stops it part-way.
    uint8_t levelB = 0;
    bool placedB = std::find(placed.begin(), placed.end(), b) != placed.end();
    bool upFront = ZoTreeGetLevel(tree, b, &levelB) != 0 || placedB || levelB == rootLevel;
    bool promises = true;
    switch (in.u8() % 7) {
    case 0:
      edit = "add";
      status = ZoTreeNodeAdd(tree, a, b, &out);
      promises = status == ZOTREE_E_PATH || (status == ZOTREE_E_PARAM && upFront);
      break;
    case 1:
      edit = "insert";
      status = ZoTreeInsert(tree, &a, b);
      promises = status == ZOTREE_E_PATH || (status == ZOTREE_E_PARAM && upFront);
      break;
    case 2:
      edit = "move";
      status = ZoTreeNodeMoveEx(tree, a, b, count);
      break;
    case 3:
      edit = "extract";
      status = ZoTreeNodeExtract(tree, a);
      break;
    case 4:
      edit = "delete";
      status = ZoTreeNodeDelete(tree, a, count);
      break;
    case 5:
      edit = "delete if barren";
      status = ZoTreeNodeDelIfBarren(tree, a);
      break;
    default: {
      // Queries between edits refresh positions the next edit relies on.
      edit = "queries";
      std::vector<uint32_t> known = placed;
      drive(tree, &in, &known, DriveOptions{4, false, false});
      break;
    }
    }
    check_unchanged(tree, status, promises, before, edit, a, b);
    check(tree, &in, edit);
  }
  ZoTreeDone(tree);
  return 0;
}
