// Pin and release of random existing nodes at 10^3 .. 10^6 nodes. The node
// cache's table grows with the records, so the time per pin should stay
// flat; a fixed table of 512 buckets would grow it linearly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "store/node_access.h"
#include "wvtreen.h"

namespace {

// Pins and releases nodes 2 .. nodes+1 in the order that pick gives. Random
// order at 10^6 nodes reaches some 60 MB of entries and bucket heads, so
// part of its time is memory latency; walking the indices in ascending order
// lets the hardware prefetch them and shows the cost of the lookup itself.
template <bool kRandom> void pin_release(benchmark::State &state) {
  const uint32_t nodes = uint32_t(state.range(0));
  ZoTree *tree = nullptr;
  if (ZoTreeNew(&tree) != 0) {
    state.SkipWithError("ZoTreeNew failed");
    return;
  }
  for (uint32_t i = 2; i < nodes + 2; ++i) {
    if (record_allocate(tree, i, 0, 1) < 0) {
      state.SkipWithError("record_allocate failed");
      ZoTreeDone(tree);
      return;
    }
  }
  // The indices are drawn beforehand so the loop times the cache alone.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<uint32_t> pick(2, nodes + 1);
  std::vector<uint32_t> order(1 << 16);
  for (uint32_t &index : order) index = pick(rng);

  size_t next = 0;
  uint32_t ascending = 1;
  for (auto _ : state) {
    uint32_t index = 0;
    if constexpr (kRandom) {
      index = order[next];
      next = (next + 1) & (order.size() - 1);
    } else {
      ascending = ascending > nodes ? 2 : ascending + 1;
      index = ascending;
    }
    uint8_t *record = nullptr;
    if (node_pin(tree, index, &record) != 0) {
      state.SkipWithError("pin failed");
      break;
    }
    benchmark::DoNotOptimize(record);
    node_release(tree, index);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  ZoTreeDone(tree);
}

void BM_PinReleaseRandom(benchmark::State &state) { pin_release<true>(state); }
void BM_PinReleaseAscending(benchmark::State &state) { pin_release<false>(state); }

BENCHMARK(BM_PinReleaseRandom)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_PinReleaseAscending)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
