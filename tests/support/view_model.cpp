// Test support for the view tests; see view_model.h.
#include "support/view_model.h"

#include <gtest/gtest.h>

#include "store/node_access.h"
#include "store/record.h"
#include "support/tree_fixture.h"

TestView::TestView(uint32_t levels, uint16_t width, uint32_t flagBytes, uint8_t fill)
    : flags(flagBytes, fill) {
  for (uint32_t l = 0; l < 8; ++l) view.levelShown[l] = (levels >> l) & 1;
  view.pagesPerRow = width;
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
    if (index != 1) m.children[m.parent[index]].push_back(index);
  }
  return m;
}
