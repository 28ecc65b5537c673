// The C++ layer's view, single steps, reverse ranges, range positions and
// scroll helper, each against the C calls it wraps.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/hpp_support.h"
#include "support/tree_fixture.h"
#include "wvtreen.hpp"

namespace {

Nodes reversed(Nodes nodes) {
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

const char *const kOutline = "3(2(1(0 0 0) 1 1(0 0)) 2(1(0)) 2)";

// A const view is only read: nothing that grows its bytes takes one, so
// threads may share it.
template <class V, class = void> struct can_fit : std::false_type {};
template <class V>
struct can_fit<V, std::void_t<decltype(std::declval<V &>().fit(nullptr))>> : std::true_type {};
template <class V, class = void> struct can_walk_rows : std::false_type {};
template <class V>
struct can_walk_rows<V,
                     std::void_t<decltype(std::declval<const wvtreen::tree &>().rows(std::declval<V &>()))>>
    : std::true_type {};
template <class V, class = void> struct can_scroll : std::false_type {};
template <class V>
struct can_scroll<
    V, std::void_t<decltype(wvtreen::scroll(std::declval<const wvtreen::tree &>(), std::declval<V &>()))>>
    : std::true_type {};
static_assert(can_fit<wvtreen::view>::value && !can_fit<const wvtreen::view>::value);
static_assert(can_walk_rows<wvtreen::view>::value && !can_walk_rows<const wvtreen::view>::value);
static_assert(can_scroll<wvtreen::view>::value && !can_scroll<const wvtreen::view>::value);

TEST(HppViewDefaults, EveryCallAgreesWithAFreshView) {
  wvtreen::tree tree = make_tree(kOutline);
  // Before: a C view without bytes makes ZoTreeNodeFromPos stop at the root
  // for every position, while the row steps walk every row.
  ZoTreeView bare = {nullptr, 0, {1, 1, 1, 1, 1, 1, 1, 1}, 1};
  for (uint32_t p : {0u, 1u, 500u, 70000u, 0xFFFFFFFFu}) {
    uint32_t found = 0;
    ASSERT_EQ(ZoTreeNodeFromPos(tree.get(), &bare, 0, 0xFFFFFFFFu, p, &found), 0);
    EXPECT_EQ(found, 1u) << p;
  }
  // After: the C++ view's defaults (expanded bytes grown to the tree's
  // high-water mark before each call).
  wvtreen::view v;
  const Nodes rows = collect_clean(tree.rows(v));
  EXPECT_EQ(rows.size(), preorder_model(tree.get()).size()) << "every node is a row";
  std::error_code ec;
  for (uint32_t row : rows) {
    uint32_t p = tree.position_of(row, v, 0, 0xFFFFFFFFu, ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(tree.node_at(p, v, 0, 0xFFFFFFFFu, ec), row) << p;
    ASSERT_FALSE(ec);
  }
  EXPECT_GE(v.bytes().size(), 13u) << "grown to cover every node";
  // Rows by single steps, forwards and back, agree with the range.
  Nodes stepped{rows.front()};
  for (uint32_t n = rows.front(); (n = tree.next_row(n, v, ec)) != 0;) stepped.push_back(n);
  EXPECT_EQ(ec, wvtreen::status::bad_path);
  EXPECT_EQ(stepped, rows);
  Nodes back{rows.back()};
  for (uint32_t n = rows.back(); (n = tree.prev_row(n, v, ec)) != 0;) back.push_back(n);
  EXPECT_EQ(back, reversed(rows));

  // A collapsed branch: the rows skip its inside and node_at agrees.
  ASSERT_FALSE(v.collapse(2));
  const Nodes fewer = collect_clean(tree.rows(v));
  EXPECT_LT(fewer.size(), rows.size());
  for (uint32_t row : fewer) {
    uint32_t p = tree.position_of(row, v, 0, 0xFFFFFFFFu, ec);
    EXPECT_EQ(tree.node_at(p, v, 0, 0xFFFFFFFFu, ec), row);
  }
  // A view collapsed by default: only the top's row until expanded.
  wvtreen::view closed(false);
  EXPECT_EQ(collect_clean(tree.rows(closed)), Nodes{1});
  ASSERT_FALSE(closed.expand(1));
  EXPECT_EQ(collect_clean(tree.rows(closed)), (Nodes{1, 2, 11, 14})) << "the root's children";
}

TEST(HppViewDefaults, NoIndexWritesOutOfBounds) {
  wvtreen::view v;
  EXPECT_EQ(v.expand(0xFFFFFFFFu, false), wvtreen::status::bad_parameter);
  EXPECT_EQ(v.expand(0xFFFFFFFFu, true), wvtreen::status::bad_parameter);
  EXPECT_EQ(v.toggle(0xFFFFFFFFu), wvtreen::status::bad_parameter);
  EXPECT_TRUE(v.bytes().empty());
  EXPECT_FALSE(v.expand(0xFFFFFFFEu, true)) << "the default needs no byte";
  EXPECT_TRUE(v.bytes().empty());
  ASSERT_FALSE(v.expand(40, false));
  EXPECT_EQ(v.bytes().size(), 41u);
  EXPECT_FALSE(v.expanded(40));
  EXPECT_TRUE(v.expanded(39));
  ASSERT_FALSE(v.toggle(40));
  EXPECT_TRUE(v.expanded(40));
}

TEST(HppSteps, ColumnsAndVisiblePeersMatchTheC) {
  wvtreen::tree tree = make_tree("2(1(0 0 0 0 0) 1(0 0) 1)");
  ZoTree *t = tree.get();
  wvtreen::view v;
  v.pages_per_row(2).show(1, false);
  ASSERT_FALSE(v.fit(t));
  std::error_code ec;
  for (uint32_t n : preorder_model(t)) {
    SCOPED_TRACE(n);
    uint32_t c = 0;
    int32_t r = ZoTreeNextCol(t, v.get(), n, &c);
    EXPECT_EQ(tree.next_col(n, v, ec), r == 0 ? c : 0u);
    EXPECT_EQ(ec, wvtreen::from_status(r));
    r = ZoTreePrevCol(t, v.get(), n, &c);
    EXPECT_EQ(tree.prev_col(n, v, ec), r == 0 ? c : 0u);
    EXPECT_EQ(ec, wvtreen::from_status(r));
    r = ZoTreeNextVisiblePeer(t, v.get(), n, &c);
    EXPECT_EQ(tree.next_visible_peer(n, v, ec), r == 0 ? c : 0u);
    r = ZoTreePrevVisiblePeer(t, v.get(), n, &c);
    EXPECT_EQ(tree.prev_visible_peer(n, v, ec), r == 0 ? c : 0u);
  }
  // Pages of hidden parents run together as visible peers.
  EXPECT_EQ(collect_clean(tree.visible_peers(3, v)), (Nodes{3, 4, 5, 6, 7, 9, 10}));
  EXPECT_EQ(collect_clean(tree.visible_peers_reverse(10, v)), (Nodes{10, 9, 7, 6, 5, 4, 3}));
  EXPECT_EQ(tree.next_col(3, v, ec), 4u);
  EXPECT_EQ(tree.next_col(4, v, ec), 0u);
  EXPECT_EQ(ec, wvtreen::status::bad_path);
}

TEST(HppReverse, ReverseRangesAreTheForwardOnesBackwards) {
  wvtreen::tree tree = make_tree(kOutline);
  for (uint32_t top : preorder_model(tree.get())) {
    SCOPED_TRACE(top);
    EXPECT_EQ(collect_clean(tree.preorder_reverse(top)), reversed(collect_clean(tree.preorder(top))));
    EXPECT_EQ(collect_clean(tree.pages_reverse(top)), reversed(collect_clean(tree.pages(top))));
    EXPECT_EQ(collect_clean(tree.children_reverse(top)), reversed(collect_clean(tree.children(top))));
    for (uint32_t level = 0; level <= 3; ++level)
      EXPECT_EQ(collect_clean(tree.in_level_reverse(level, top)),
                reversed(collect_clean(tree.in_level(level, top))));
  }
  std::error_code ec;
  EXPECT_EQ(tree.prev(1, ec), 0u);
  EXPECT_EQ(ec, wvtreen::status::bad_path);
  EXPECT_EQ(tree.next(1, ec), 2u);
  EXPECT_EQ(tree.prev_page(5, ec), 4u);
  EXPECT_EQ(tree.next_peer(3, ec), 7u);
  EXPECT_EQ(tree.prev_in_level(7, 1, ec), 3u);
  // A bad top is kept as the range's error.
  auto bad = tree.pages_reverse(999);
  for (uint32_t n : bad) (void)n;
  EXPECT_EQ(bad.error(), wvtreen::status::bad_parameter);
}

TEST(HppScroll, WholeRangeRoundTripsAndSaysWhenItCannot) {
  wvtreen::tree tree = make_tree(kOutline);
  wvtreen::view v;
  v.pages_per_row(2);
  wvtreen::scroll bar(tree, v);
  std::error_code ec;
  EXPECT_TRUE(bar.fits(ec));
  EXPECT_FALSE(ec);
  std::set<uint32_t> seen;
  for (uint32_t row : collect_clean(tree.rows(v))) {
    uint32_t p = bar.position(row, ec);
    EXPECT_TRUE(seen.insert(p).second) << "distinct rows, distinct positions";
    EXPECT_EQ(bar.node_at(p, ec), row);
    EXPECT_EQ(bar.node_at_fraction(bar.fraction(row, ec), ec), row);
  }
  EXPECT_EQ(bar.cell(1, 20, ec), 0u);
  EXPECT_EQ(bar.node_at_cell(0, 20, ec), 1u);
  EXPECT_EQ(bar.node_at_cell(20, 20, ec), 0u);
  EXPECT_EQ(ec, wvtreen::status::bad_parameter);

  // A root of 65,535 sections, the first of 65,535 chapters, the first of
  // two pages: the equal division gives each chapter one value, so its pages
  // cannot have their own.
  wvtreen::tree big = wvtreen::tree::create(3, ec);
  ASSERT_FALSE(ec);
  uint32_t at = 1;
  uint32_t section = big.append(at, 2, ec);
  ASSERT_FALSE(ec);
  uint32_t chapter = big.append(at, 1, ec);
  ASSERT_FALSE(ec);
  big.append(at, 0, ec);
  big.append(at, 0, ec);
  ASSERT_FALSE(ec);
  at = chapter;
  for (int i = 1; i < 65535 && !ec; ++i) big.append(at, 1, ec);
  at = section;
  for (int i = 1; i < 65535 && !ec; ++i) big.append(at, 2, ec);
  ASSERT_FALSE(ec);
  wvtreen::view all;
  wvtreen::scroll tight(big, all);
  EXPECT_FALSE(tight.fits(ec));
  EXPECT_FALSE(ec);
  EXPECT_GT(tight.needed(ec), uint64_t{1} << 32);
  uint32_t page = big.find(chapter, 1, 0, ec);
  ASSERT_FALSE(ec);
  EXPECT_NE(tight.node_at(tight.position(page, ec), ec), page) << "the position wrapped past the chapter";
  // Collapsing the chapter is not enough (the section's 65,535 chapters
  // and its own row need 65,537 values, the division gives 65,536);
  // collapsing the section is.
  ASSERT_FALSE(all.collapse(chapter));
  EXPECT_FALSE(tight.fits(ec));
  EXPECT_EQ(tight.needed(ec), (uint64_t{1} << 32) + 1);
  ASSERT_FALSE(all.collapse(section));
  EXPECT_TRUE(tight.fits(ec));
  std::set<uint32_t> distinct;
  for (uint32_t row : collect_clean(big.rows(all))) {
    uint32_t p = tight.position(row, ec);
    EXPECT_TRUE(distinct.insert(p).second) << row;
    EXPECT_EQ(tight.node_at(p, ec), row);
  }
}

} // namespace
