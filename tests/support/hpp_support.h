// Test support for the C++ layer's tests: trees from outlines owned by
// wvtreen::tree, and the nodes of a range collected.
#ifndef WVTREEN_TESTS_HPP_SUPPORT_H
#define WVTREEN_TESTS_HPP_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <system_error>
#include <vector>

#include "support/tree_fixture.h"
#include "wvtreen.hpp"

using Nodes = std::vector<uint32_t>;

// A tree built from an outline and owned by the C++ layer.
inline wvtreen::tree make_tree(const char *outline) {
  std::error_code ec;
  wvtreen::tree tree = wvtreen::tree::create(ec);
  EXPECT_FALSE(ec);
  build_tree(tree.get(), outline);
  return tree;
}

// Every node range gives, in order, however the range ends.
template <class Range> Nodes collect(Range &&range) {
  Nodes nodes;
  for (uint32_t n : range) nodes.push_back(n);
  return nodes;
}

// collect, for a range that must end without an error.
template <class Range> Nodes collect_clean(Range &&range) {
  Nodes nodes = collect(range);
  EXPECT_FALSE(range.error()) << range.error().message();
  return nodes;
}

#endif
