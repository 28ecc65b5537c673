// Test support for the view tests: a view over a flag array of its own, the
// tree's levels, parents and child lists read from the records alone, and
// the display layout of rows worked out from them.
#ifndef WVTREEN_TESTS_VIEW_MODEL_H
#define WVTREEN_TESTS_VIEW_MODEL_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "wvtreen.h"

// A view over a flag array of its own; every byte starts as fill (0x01:
// expanded).
struct TestView {
  std::vector<uint8_t> flags;
  ZoTreeView view{};

  // levels: the shown levels as a bit mask (bit l = level l shown).
  TestView(uint32_t levels, uint16_t width, uint32_t flagBytes, uint8_t fill = 0x01);
  void collapse(uint32_t index) { flags.at(index) = 0; }
  const ZoTreeView *get() const { return &view; }
};

// A view of width 1 showing every level, with no node bytes, followed in
// memory by eight more bytes set to 1: a reader that looked past levelShown
// would take levels 8 to 15 for shown.
struct PaddedView {
  ZoTreeView view;
  uint8_t beyond[8];
};
PaddedView padded_view();

// Whether view shows nodes of level.
bool shown(const ZoTreeView &view, uint32_t level);

// The tree as read from its records alone: levels, parents and children.
struct Model {
  std::map<uint32_t, uint8_t> level;
  std::map<uint32_t, uint32_t> parent;
  std::map<uint32_t, std::vector<uint32_t>> children;
  std::vector<uint32_t> order; // pre-order from the root
};

// Reads the Model of tree from the root; every node's record must pin.
Model read_model(ZoTree *tree);

// The display layout of top's sub-tree, worked out from the display rules:
// which nodes the view shows, the group and number of every page, and the
// rows in order, each named by a branch or by the first page of a row.
struct Layout {
  std::vector<uint32_t> visible;                            // not inside a collapsed shown branch
  std::map<uint32_t, uint32_t> groupOf;                     // page -> group node
  std::map<uint32_t, uint32_t> numberOf;                    // page -> page number in its group
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> pageAt; // (group, number) -> page
  std::vector<uint32_t> rows;
  std::map<uint32_t, size_t> rowIndex; // row-naming node -> place in rows
};

// Whether n is a shown branch that the view collapses.
bool collapsed(const ZoTreeView &v, const Model &m, uint32_t n);

// The layout of top's sub-tree under view v.
Layout layout_of(const ZoTreeView &v, const Model &m, uint32_t top);

// The node naming the row that n stands in.
uint32_t row_of(const ZoTreeView &v, const Model &m, const Layout &lay, uint32_t n);

// The page of the same group numbered number, or 0 when there is none.
uint32_t page_numbered(const Layout &lay, uint32_t group, uint32_t number);

#endif
