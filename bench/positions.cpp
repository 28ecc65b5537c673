// Position lookups against an order-statistics red-black tree.
//
// ZoTreeNodeCount(page, 255) (a page's number among all pages) and
// ZoTreeFindNode(root, k, 0) (the page at number k) at 10^3 .. 10^6 pages,
// beside GNU pb_ds's order_of_key and find_by_order on as many keys, in one
// binary. The tree has a root of level 3 and a fan-out of about the cube
// root of the page count at every level (100 at 10^6 pages), built through
// record allocation and put children with indices in pre-order; its
// positions are refreshed once before timing, so the loops time lookups
// over a current position index. Queries are drawn at random beforehand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "edit/children.h"
#include "store/handle.h"
#include "store/node_access.h"
#include "store/record.h"
#include "wvtreen.h"

namespace {

using OrderTree = __gnu_pbds::tree<int, __gnu_pbds::null_type, std::less<int>, __gnu_pbds::rb_tree_tag,
                                   __gnu_pbds::tree_order_statistics_node_update>;

constexpr size_t kQueries = 1 << 16;

struct PageTree {
  ZoTree *tree = nullptr;
  std::vector<uint32_t> pages; // page indices by position
  bool ok = false;
};

// Allocates a branch record with room for capacity children, set up as node
// creation would.
bool new_branch(ZoTree *tree, uint32_t index, uint32_t level, uint32_t capacity) {
  if (record_allocate(tree, index, level, capacity) < 0) return false;
  uint8_t *rec = nullptr;
  if (node_pin(tree, index, &rec) != 0) return false;
  br_set_child_offset(rec, branch_child_list_offset(level));
  br_set_child_capacity(rec, capacity);
  node_release(tree, index);
  return true;
}

// Builds, in pre-order from next, a branch of level holding `pages` pages
// spread evenly over `fanout` children per level; returns its index or 0.
uint32_t build_branch(PageTree &t, uint32_t &next, uint32_t level, uint64_t pages, uint32_t fanout) {
  uint32_t index = next++;
  uint32_t children = level == 1 ? uint32_t(pages) : fanout;
  if (!new_branch(t.tree, index, level, children ? children : 1)) return 0;
  std::vector<uint32_t> made;
  for (uint32_t i = 0; i < children; ++i) {
    if (level == 1) {
      uint32_t page = next++;
      if (record_allocate(t.tree, page, 0, 1) < 0) return 0;
      t.pages.push_back(page);
      made.push_back(page);
    } else {
      uint64_t share = pages / children + (i < pages % children ? 1 : 0);
      uint32_t child = build_branch(t, next, level - 1, share, fanout);
      if (child == 0) return 0;
      made.push_back(child);
    }
  }
  if (children && children_put(t.tree, index, 0, children, made.data()) != 0) return 0;
  return index;
}

// The tree of a given page count, built once per process.
PageTree &page_tree(uint32_t pages) {
  static std::map<uint32_t, std::unique_ptr<PageTree>> built;
  std::unique_ptr<PageTree> &slot = built[pages];
  if (slot) return *slot;
  slot = std::make_unique<PageTree>();
  PageTree &t = *slot;
  if (ZoTreeNew(&t.tree) != 0) return t;
  uint32_t fanout = uint32_t(std::lround(std::cbrt(double(pages))));
  uint32_t next = 1;
  if (build_branch(t, next, 3, pages, fanout) != 1) return t;
  t.tree->nextIndex = next;
  // Refresh every position once and check the answers both ways.
  for (uint32_t k = 0; k < t.pages.size(); ++k) {
    uint32_t position = 0, found = 0;
    if (ZoTreeNodeCount(t.tree, t.pages[k], 255, &position) != 0 || position != k) return t;
    if (ZoTreeFindNode(t.tree, 1, k, 0, &found) != 0 || found != t.pages[k]) return t;
  }
  t.ok = true;
  return t;
}

std::vector<uint32_t> random_positions(uint32_t count) {
  std::mt19937 rng(4242);
  std::uniform_int_distribution<uint32_t> pick(0, count - 1);
  std::vector<uint32_t> out(kQueries);
  for (uint32_t &k : out) k = pick(rng);
  return out;
}

void node_count(benchmark::State &state) {
  PageTree &t = page_tree(uint32_t(state.range(0)));
  if (!t.ok) {
    state.SkipWithError("tree build failed");
    return;
  }
  std::vector<uint32_t> queries = random_positions(uint32_t(t.pages.size()));
  for (uint32_t &q : queries) q = t.pages[q];
  size_t i = 0;
  for (auto _ : state) {
    uint32_t position = 0;
    int32_t status = ZoTreeNodeCount(t.tree, queries[i], 255, &position);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(position);
    i = (i + 1) & (kQueries - 1);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void find_node(benchmark::State &state) {
  PageTree &t = page_tree(uint32_t(state.range(0)));
  if (!t.ok) {
    state.SkipWithError("tree build failed");
    return;
  }
  std::vector<uint32_t> queries = random_positions(uint32_t(t.pages.size()));
  size_t i = 0;
  for (auto _ : state) {
    uint32_t page = 0;
    int32_t status = ZoTreeFindNode(t.tree, 1, queries[i], 0, &page);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(page);
    i = (i + 1) & (kQueries - 1);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// The keys 0 .. count-1, inserted in order as the pages were made.
OrderTree &order_tree(uint32_t count) {
  static std::map<uint32_t, std::unique_ptr<OrderTree>> built;
  std::unique_ptr<OrderTree> &slot = built[count];
  if (!slot) {
    slot = std::make_unique<OrderTree>();
    for (uint32_t k = 0; k < count; ++k) slot->insert(int(k));
  }
  return *slot;
}

void pbds_order_of_key(benchmark::State &state) {
  OrderTree &tree = order_tree(uint32_t(state.range(0)));
  std::vector<uint32_t> queries = random_positions(uint32_t(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    size_t position = tree.order_of_key(int(queries[i]));
    benchmark::DoNotOptimize(position);
    i = (i + 1) & (kQueries - 1);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void pbds_find_by_order(benchmark::State &state) {
  OrderTree &tree = order_tree(uint32_t(state.range(0)));
  std::vector<uint32_t> queries = random_positions(uint32_t(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    auto it = tree.find_by_order(queries[i]);
    benchmark::DoNotOptimize(*it);
    i = (i + 1) & (kQueries - 1);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(node_count)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(pbds_order_of_key)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(find_node)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(pbds_find_by_order)->RangeMultiplier(10)->Range(1000, 1000000);

BENCHMARK_MAIN();
