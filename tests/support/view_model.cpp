// Test support for the view tests; see view_model.h.
#include "support/view_model.h"

#include <gtest/gtest.h>

#include "store/node_access.h"
#include "store/record.h"
#include "support/tree_fixture.h"

TestView::TestView(uint32_t levels, uint16_t width, uint32_t flagBytes, uint8_t fill)
    : flags(flagBytes, fill) {
  // Bit l drives level l, so a mask of 5 (binary 101) shows levels 0 and 2; bits above 7 are
  // ignored.
  for (uint32_t l = 0; l < 8; ++l) view.levelShown[l] = (levels >> l) & 1;
  view.pagesPerRow = width;
  // The view borrows the storage of flags, so flags must not be resized while the view is in use.
  view.nodeFlags = flags.empty() ? nullptr : flags.data();
  view.nodeFlagCount = flagBytes;
}

PaddedView padded_view() {
  PaddedView padded{};
  padded.view.pagesPerRow = 1;
  for (uint8_t &b : padded.view.levelShown) b = 1;
  for (uint8_t &b : padded.beyond) b = 1;
  return padded;
}

// The bound is tested first, so levelShown is not read past its eight entries.
bool shown(const ZoTreeView &view, uint32_t level) { return level < 8 && view.levelShown[level] != 0; }

Model read_model(ZoTree *tree) {
  Model m;
  m.order = preorder_model(tree, 1);
  for (uint32_t index : m.order) {
    uint8_t *r = nullptr;
    EXPECT_EQ(node_pin_quiet(tree, index, &r), 0);
    m.level[index] = rec_level(r);
    m.parent[index] = rec_parent(r);
    node_release(tree, index);
    // Pre-order meets siblings in slot order, so appending keeps each child list in that order.
    // The root is left out because it is no node's child.
    if (index != 1) m.children[m.parent[index]].push_back(index);
  }
  return m;
}

bool collapsed(const ZoTreeView &v, const Model &m, uint32_t n) {
  uint32_t level = m.level.at(n);
  // A node past the end of the flag array counts as expanded, and so does a branch of a hidden
  // level, whatever its flag bit says.
  return level != 0 && shown(v, level) && n < v.nodeFlagCount && (v.nodeFlags[n] & 1) == 0;
}

namespace {

void subtree(const Model &m, uint32_t n, std::vector<uint32_t> *out) {
  out->push_back(n);
  if (m.children.count(n))
    for (uint32_t c : m.children.at(n)) subtree(m, c, out);
}

// The group level under top: the lowest shown level from 1 up to one below
// top's level, else top's level, and 1 for a top of level 0 or 1.
uint32_t group_level(const ZoTreeView &v, const Model &m, uint32_t top) {
  uint32_t t = m.level.at(top);
  if (top == 1 || t <= 1) return 1;
  // For a top of level 3 where only level 2 is shown, 1 is passed over and 2 is returned.
  for (uint32_t g = 1; g < t; ++g)
    if (shown(v, g)) return g;
  return t;
}

void visit(const ZoTreeView &v, const Model &m, uint32_t n, std::vector<uint32_t> *out) {
  out->push_back(n);
  // n is already in the list at this point, so a collapsed branch stays visible and only what lies
  // below it is left out.
  if (collapsed(v, m, n) || !m.children.count(n)) return;
  for (uint32_t c : m.children.at(n)) visit(v, m, c, out);
}

} // namespace

Layout layout_of(const ZoTreeView &v, const Model &m, uint32_t top) {
  Layout lay;
  visit(v, m, top, &lay.visible);
  uint32_t g = group_level(v, m, top);
  std::vector<uint32_t> all;
  // Pages are numbered over the whole sub-tree, collapsed parts included, so collapsing a branch
  // does not renumber the pages that stay visible.
  subtree(m, top, &all);
  std::map<uint32_t, uint32_t> pagesSoFar;
  for (uint32_t n : all) {
    if (m.level.at(n) != 0 || n == top) continue;
    uint32_t a = m.parent.at(n);
    // Under the root a page's group is its parent. Under another top the search climbs to the
    // first ancestor of level g or higher, and it ends at top at the latest because g does not
    // exceed top's level.
    if (top != 1)
      while (m.level.at(a) < g) a = m.parent.at(a);
    lay.groupOf[n] = a;
    lay.numberOf[n] = pagesSoFar[a]++;
    lay.pageAt[{a, lay.numberOf[n]}] = n;
  }
  for (uint32_t n : lay.visible) {
    if (!shown(v, m.level.at(n))) continue;
    // With three pages per row, pages 0, 3 and 6 start rows while 1 and 2 fall into the row of 0.
    // The test for top comes before the lookup, since top has no number.
    if (m.level.at(n) == 0 && n != top && lay.numberOf.at(n) % v.pagesPerRow != 0) continue;
    lay.rowIndex[n] = lay.rows.size();
    lay.rows.push_back(n);
  }
  return lay;
}

// The node naming the row that n stands in.
uint32_t row_of(const ZoTreeView &v, const Model &m, const Layout &lay, uint32_t n) {
  if (m.level.at(n) != 0) return n;
  uint32_t group = lay.groupOf.at(n);
  // Integer division rounds down to the row's first page: number 7 at width 3 gives 7 / 3 * 3 = 6.
  return lay.pageAt.at({group, lay.numberOf.at(n) / v.pagesPerRow * v.pagesPerRow});
}

// The page of the same group numbered number, or 0 when there is none.
uint32_t page_numbered(const Layout &lay, uint32_t group, uint32_t number) {
  auto it = lay.pageAt.find({group, number});
  return it == lay.pageAt.end() ? 0 : it->second;
}
