// The C++ ranges read their walks in batches: they must give what a loop of
// the C steps gives, across batch boundaries, and go on exactly as the C
// step would when the loop's body edits the tree or changes the view; and
// saves into a vector and restores from memory must give the stream's
// bytes and answers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/hpp_support.h"
#include "support/walk_compare.h"
#include "wvtreen.hpp"
#include "wvtreen_deep.h"

namespace {

// A level-2 root with sections of up to 3 * 40 pages: walks of several
// hundred nodes, so that every range crosses batch boundaries.
std::string long_outline(uint32_t seed) {
  std::mt19937 rng(seed);
  std::string out = "2(";
  for (int s = 0; s < 5; ++s) {
    out += s ? " 1" : "1";
    uint32_t pages = rng() % 120;
    if (pages == 0) continue;
    out += "(";
    for (uint32_t p = 0; p < pages; ++p) out += p ? " 0" : "0";
    out += ")";
  }
  return out + ")";
}

// What a loop of C steps gives from start, calling body on each node (the
// same body the range's loop runs), against the range's own nodes.
Nodes c_loop(ZoTree *tree, uint32_t walk, uint32_t top, const ZoTreeView *view, uint32_t start,
             const std::function<void(ZoTree *, uint32_t)> &body) {
  Nodes nodes{start};
  body(tree, start);
  uint32_t cur = start;
  for (int guard = 0; guard < 100000; ++guard) {
    uint32_t next = 0;
    if (single_step(tree, walk, top, 0, view, cur, &next) != 0 || next == 0) break;
    nodes.push_back(next);
    body(tree, next);
    cur = next;
  }
  return nodes;
}

// Every third page of a walk gets a new page after it, and every fifth has
// its next peer deleted: edits ahead of the walk, inside the batch it read.
// Each walk counts its own nodes.
struct EditAhead {
  uint32_t seen = 0;
  void operator()(ZoTree *tree, uint32_t node);
};

void EditAhead::operator()(ZoTree *tree, uint32_t node) {
  ++seen;
  uint8_t level = 0;
  if (ZoTreeGetLevel(tree, node, &level) != 0 || level != 0) return;
  if (seen % 3 == 0) {
    uint32_t page = 0;
    if (ZoTreeNodeNew(tree, 0, &page) == 0) ZoTreeNodeAdd(tree, node, page, nullptr);
  }
  uint32_t peer = 0;
  if (seen % 5 == 0 && ZoTreeNextPeer(tree, node, &peer) == 0) ZoTreeNodeDelete(tree, peer, 1);
}

TEST(HppBatches, RangesGiveTheCStepsNodesAcrossBatches) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    wvtreen::tree tree = make_tree(long_outline(seed).c_str());
    ZoTree *raw = tree.get();
    auto none = [](ZoTree *, uint32_t) {};
    EXPECT_EQ(collect_clean(tree.preorder()), c_loop(raw, WVTREEN_WALK_NEXT, 1, nullptr, 1, none));
    Nodes pages = collect_clean(tree.pages());
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages, c_loop(raw, WVTREEN_WALK_NEXT_PAGE, 1, nullptr, pages[0], none));
    Nodes back = collect_clean(tree.pages_reverse());
    EXPECT_EQ(back, Nodes(pages.rbegin(), pages.rend()));
    wvtreen::view v;
    v.pages_per_row(3);
    Nodes rows = collect_clean(tree.rows(v));
    EXPECT_EQ(rows, c_loop(raw, WVTREEN_WALK_NEXT_ROW, 1, v.get(), 1, none));
  }
}

// A copy of an iterator shares its range's batch: when the other copy has
// read the next batch (or the walk began again), the copy still goes on
// from its own node.
TEST(HppBatches, IteratorCopiesGoOnFromTheirOwnNode) {
  wvtreen::tree tree = make_tree(long_outline(3).c_str());
  auto range = tree.preorder();
  const Nodes all = collect_clean(tree.preorder());
  ASSERT_GT(all.size(), 272u);
  auto a = range.begin();
  ++a; // reads the first batch
  auto b = a;
  for (int i = 0; i < 270; ++i) ++a; // past the batch: read again
  EXPECT_EQ(*a, all[271]);
  ++b;
  EXPECT_EQ(*b, all[2]);
  auto c = b;
  range.begin(); // the walk begins again
  ++c;
  ++b;
  EXPECT_EQ(*c, all[3]);
  EXPECT_EQ(*b, all[3]);
}

TEST(HppBatches, EditsInTheLoopAreSeenByTheNextStep) {
  for (uint32_t seed = 10; seed <= 14; ++seed) {
    const std::string outline = long_outline(seed);
    wvtreen::tree ranged = make_tree(outline.c_str());
    wvtreen::tree stepped = make_tree(outline.c_str());
    Nodes got;
    EditAhead inRange;
    for (uint32_t node : ranged.preorder()) {
      got.push_back(node);
      inRange(ranged.get(), node);
    }
    EditAhead inLoop;
    Nodes want = c_loop(stepped.get(), WVTREEN_WALK_NEXT, 1, nullptr, 1, std::ref(inLoop));
    EXPECT_EQ(got, want) << outline;
    // The same edits on both (the batch read ahead may have refreshed
    // other cached positions, which no answer shows).
    EXPECT_EQ(shape(ranged.get()), shape(stepped.get()));
  }
}

TEST(HppBatches, ViewChangesInTheLoopAreSeenByTheNextRow) {
  const std::string outline = long_outline(20);
  wvtreen::tree ranged = make_tree(outline.c_str());
  wvtreen::tree stepped = make_tree(outline.c_str());
  wvtreen::view v1, v2;
  v1.pages_per_row(2);
  v2.pages_per_row(2);
  // At the 7th row the rows become 5 pages wide and every later section is
  // collapsed: the rest of the walk follows the new view.
  auto change = [](wvtreen::view &v, uint32_t k, const std::vector<uint32_t> &sections) {
    if (k != 7) return;
    v.pages_per_row(5);
    for (uint32_t s : sections) v.collapse(s);
  };
  std::vector<uint32_t> sections;
  for (uint32_t n : ranged.in_level(1)) sections.push_back(n);
  Nodes got, want;
  uint32_t k = 0;
  for (uint32_t row : ranged.rows(v1)) {
    got.push_back(row);
    change(v1, ++k, std::vector<uint32_t>(sections.begin() + 2, sections.end()));
  }
  k = 0;
  uint32_t cur = 1;
  want.push_back(cur);
  change(v2, ++k, std::vector<uint32_t>(sections.begin() + 2, sections.end()));
  for (;;) {
    ASSERT_FALSE(v2.fit(stepped.get()));
    uint32_t next = 0;
    if (ZoTreeNextRow(stepped.get(), v2.get(), cur, &next) != 0 || next == 0) break;
    want.push_back(cur = next);
    change(v2, ++k, std::vector<uint32_t>(sections.begin() + 2, sections.end()));
  }
  EXPECT_EQ(got, want);
  EXPECT_GT(got.size(), 7u);
}

TEST(HppBatches, SavesAndRestoresThroughMemoryAnswerAsStreams) {
  wvtreen::tree tree = make_tree(long_outline(30).c_str());
  std::vector<std::byte> saved;
  ASSERT_FALSE(tree.save(1, 0, saved));
  // The bytes of a save through the stream table, once the first save has
  // raised the marks it refreshed.
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  ASSERT_EQ(ZoTreeSaveBranch(tree.get(), 1, 0, &buffer, ZoDeepStreamOps()), 0);
  ASSERT_FALSE(tree.save(1, 0, saved));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(saved.data()), saved.size()),
            std::string(reinterpret_cast<const char *>(buffer.bytes), buffer.size));
  ZoDeepBufferFree(&buffer);
  // A failed save leaves the vector as it was.
  std::vector<std::byte> kept(3, std::byte{7});
  EXPECT_EQ(tree.save(0x7777, 0, kept), wvtreen::status::bad_parameter);
  EXPECT_EQ(kept, std::vector<std::byte>(3, std::byte{7}));
  // An emptied vector lends its room to the save: the same bytes, and empty
  // again after a failed one.
  std::vector<std::byte> reused(saved.size() * 2, std::byte{0x5a});
  reused.clear();
  ASSERT_FALSE(tree.save(1, 0, reused));
  EXPECT_EQ(reused, saved);
  reused.clear();
  EXPECT_EQ(tree.save(0x7777, 0, reused), wvtreen::status::bad_parameter);
  EXPECT_TRUE(reused.empty());
  // Restores: the whole stream, one cut short, none at all.
  std::error_code ec;
  wvtreen::tree copy = wvtreen::tree::create(ec);
  ASSERT_FALSE(copy.restore(saved));
  std::vector<std::byte> again;
  ASSERT_FALSE(copy.save(1, 0, again));
  EXPECT_EQ(again, saved);
  wvtreen::tree cut = wvtreen::tree::create(ec);
  EXPECT_EQ(cut.restore(saved.data(), saved.size() - 1), wvtreen::status::end_of_file);
  EXPECT_EQ(cut.restore(nullptr, 5), wvtreen::status::end_of_file);
}

} // namespace
