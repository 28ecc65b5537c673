// A take and a put back in one long list of pages held in page blocks, at
// 10^4 and 6·10^4 pages: in a block at least half full, and in a block under
// half full whose neighbours are too full to merge with it. Neither edit
// makes a block come or go, so both should cost the same at any length; a
// recount of every block's start on the second would grow with the list.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "edit/children.h"
#include "wvtreen.h"

namespace {

constexpr uint32_t kBlock = 128; // pages per page block, full

// A root holding pages pages, moved into blocks (full ones) by an edit
// before the list's end; then the block in the middle is cut to kept pages.
// Gives the first slot of that block, or UINT32_MAX on a failure.
uint32_t make_list(ZoTree *tree, uint32_t pages, uint32_t kept) {
  std::vector<uint32_t> nodes(pages);
  for (uint32_t &node : nodes) {
    if (ZoTreeNodeNew(tree, 0, &node) != 0) return UINT32_MAX;
  }
  // All but the first appended, then the first put in front: an edit before
  // the end, which moves a long list into blocks.
  if (children_put(tree, 1, 0, pages - 1, nodes.data() + 1) != 0 ||
      children_put(tree, 1, 0, 1, nodes.data()) != 0)
    return UINT32_MAX;
  uint32_t start = pages / kBlock / 2 * kBlock;
  std::vector<uint32_t> cut(kBlock - kept);
  if (kept < kBlock && children_take(tree, 1, start, kBlock - kept, cut.data()) != 0) return UINT32_MAX;
  return start;
}

// Takes the page at a slot of the middle block out and puts it back, again
// and again; an item is the pair.
void take_put(benchmark::State &state, uint32_t kept) {
  const uint32_t pages = uint32_t(state.range(0));
  ZoTree *tree = nullptr;
  if (ZoTreeNew(&tree) != 0) {
    state.SkipWithError("ZoTreeNew failed");
    return;
  }
  uint32_t start = make_list(tree, pages, kept);
  if (start == UINT32_MAX) {
    state.SkipWithError("building the list failed");
    ZoTreeDone(tree);
    return;
  }
  uint32_t slot = start + kept / 2;
  for (auto _ : state) {
    uint32_t node = 0;
    if (children_take(tree, 1, slot, 1, &node) != 0 || children_put(tree, 1, slot, 1, &node) != 0) {
      state.SkipWithError("take or put failed");
      break;
    }
    benchmark::DoNotOptimize(node);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  ZoTreeDone(tree);
}

void take_put_full_block(benchmark::State &state) { take_put(state, kBlock); }
// 40 pages: under half a block, and 40 + 128 do not fit in one.
void take_put_sparse_block(benchmark::State &state) { take_put(state, 40); }

BENCHMARK(take_put_full_block)->Arg(10000)->Arg(60000);
BENCHMARK(take_put_sparse_block)->Arg(10000)->Arg(60000);

} // namespace

BENCHMARK_MAIN();
