// Branch save and restore of a tree of 10^6 pages (1000 sections of 1000
// pages under a level-2 root, some 18 MB of stream) through the in-memory
// streams and through the built-in file streams, beside the floors for the
// same bytes: memcpy, and one plain fwrite or fread of the whole stream (and
// fwrite in record-sized pieces, the call pattern a save makes). Every
// benchmark reports bytes_per_second over the stream's size.
//
// The library does no buffering of its own, so a save costs one stream call
// per page and two or three per branch; the gap to the plain write is the
// price of those calls and of the position refresh before each record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "edit/children.h"
#include "wvtreen.h"
#include "wvtreen_deep.h"

namespace {

constexpr uint32_t kSections = 1000;
constexpr uint32_t kPagesPerSection = 1000;

struct Fixture {
  ZoTree *tree = nullptr;
  std::vector<uint8_t> stream; // the tree's saved bytes
  std::string path;            // a file for the file-stream runs
  bool ok = false;
};

// Root of level 2, sections placed one by one, pages a section at a time.
bool build(Fixture *f) {
  if (ZoDeepTreeNew(&f->tree, 2) != 0) return false;
  std::vector<uint32_t> pages(kPagesPerSection);
  for (uint32_t s = 0; s < kSections; ++s) {
    uint32_t section = 0;
    if (ZoDeepNodeNew(f->tree, 1, &section) != 0) return false;
    if (children_put(f->tree, 1, s, 1, &section) != 0) return false;
    for (uint32_t &page : pages) {
      if (ZoTreeNodeNew(f->tree, 0, &page) != 0) return false;
    }
    if (children_put(f->tree, section, 0, kPagesPerSection, pages.data()) != 0) return false;
  }
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  if (ZoTreeSaveBranch(f->tree, 1, 0, &buffer, ZoDeepStreamOps()) != 0) return false;
  f->stream.assign(buffer.bytes, buffer.bytes + buffer.size);
  ZoDeepBufferFree(&buffer);
  const char *dir = std::getenv("WVTREEN_BENCH_TMP");
  std::filesystem::path base =
      dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
  f->path = (base / "wvtreen_bench_stream.bin").string();
  return true;
}

Fixture theFixture;
bool fixtureBuilt = false;

// The tree, built on first use so that a filtered run that needs none
// builds none.
Fixture &fixture() {
  if (!fixtureBuilt) {
    fixtureBuilt = true;
    theFixture.ok = build(&theFixture);
  }
  return theFixture;
}

bool ready(benchmark::State &state) {
  if (fixture().ok) return true;
  state.SkipWithError("building the tree failed");
  return false;
}

void report(benchmark::State &state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture().stream.size()));
  state.counters["stream_MB"] = double(fixture().stream.size()) / 1e6;
}

void BM_SaveMemory(benchmark::State &state) {
  if (!ready(state)) return;
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  for (auto _ : state) {
    if (ZoTreeSaveBranch(fixture().tree, 1, 0, &buffer, ZoDeepStreamOps()) != 0) {
      state.SkipWithError("save failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.bytes);
  }
  ZoDeepBufferFree(&buffer);
  report(state);
}

// Restores into a fresh tree each time; making and destroying the handle is
// not timed.
void restore_runs(benchmark::State &state, const void *name, const ZoTreeStreamOps *ops) {
  for (auto _ : state) {
    state.PauseTiming();
    ZoTree *tree = nullptr;
    ZoTreeNew(&tree);
    state.ResumeTiming();
    int32_t status = ZoTreeRestoreBranch(tree, name, ops);
    state.PauseTiming();
    ZoTreeDone(tree);
    state.ResumeTiming();
    if (status != 0) {
      state.SkipWithError("restore failed");
      break;
    }
  }
  report(state);
}

void BM_RestoreMemory(benchmark::State &state) {
  if (!ready(state)) return;
  ZoDeepBuffer borrowed = {fixture().stream.data(), uint32_t(fixture().stream.size()), 0};
  restore_runs(state, &borrowed, ZoDeepStreamOps());
}

void BM_SaveFile(benchmark::State &state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    if (ZoTreeSaveBranch(fixture().tree, 1, 0, fixture().path.c_str(), nullptr) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  report(state);
}

void BM_RestoreFile(benchmark::State &state) {
  if (!ready(state)) return;
  if (ZoTreeSaveBranch(fixture().tree, 1, 0, fixture().path.c_str(), nullptr) != 0) {
    state.SkipWithError("save failed");
    return;
  }
  restore_runs(state, fixture().path.c_str(), nullptr);
}

void BM_Memcpy(benchmark::State &state) {
  if (!ready(state)) return;
  std::vector<uint8_t> copy(fixture().stream.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), fixture().stream.data(), copy.size());
    benchmark::ClobberMemory();
  }
  report(state);
}

// piece 0: one fwrite of the whole stream; else fwrites of piece bytes.
void plain_write(benchmark::State &state, size_t piece) {
  const std::vector<uint8_t> &bytes = fixture().stream;
  for (auto _ : state) {
    FILE *file = std::fopen(fixture().path.c_str(), "wb");
    if (!file) {
      state.SkipWithError("fopen failed");
      break;
    }
    size_t step = piece ? piece : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += step) {
      std::fwrite(bytes.data() + at, 1, std::min(step, bytes.size() - at), file);
    }
    std::fclose(file);
  }
  report(state);
}

void BM_PlainWrite(benchmark::State &state) {
  if (ready(state)) plain_write(state, 0);
}

void BM_PlainWriteRecordPieces(benchmark::State &state) {
  if (ready(state)) plain_write(state, 14);
}

void BM_PlainRead(benchmark::State &state) {
  if (!ready(state)) return;
  std::vector<uint8_t> bytes(fixture().stream.size());
  {
    FILE *file = std::fopen(fixture().path.c_str(), "wb");
    if (!file) {
      state.SkipWithError("fopen failed");
      return;
    }
    std::fwrite(fixture().stream.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  for (auto _ : state) {
    FILE *file = std::fopen(fixture().path.c_str(), "rb");
    if (!file) {
      state.SkipWithError("fopen failed");
      break;
    }
    size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    benchmark::DoNotOptimize(n);
  }
  report(state);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteRecordPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!theFixture.path.empty()) std::remove(theFixture.path.c_str());
  if (theFixture.tree) ZoTreeDone(theFixture.tree);
  return 0;
}
