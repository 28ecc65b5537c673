// Fuzz target: arbitrary bytes restored as a branch stream into a fresh
// tree, and from memory into a twin, which must answer alike; then batch
// walks on the twin held against their single steps, and saves into memory
// against saves through the stream table (a disagreement aborts); then a
// bounded run of queries and edits on whatever came back.
//
// Input: one byte n, then the stream (all bytes but the last n*8), then the
// last n*8 bytes, which choose the calls. With n = 0 the whole rest is the
// stream, so seed streams can be used as they stand after a 0 byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "store/list_form.h"
#include "support/walk_compare.h"
#include "wvtreen.h"
#include "wvtreen_stream.h"

namespace {

// Small indices and the first few a stream is likely to name, so the
// driver's picks land on restored records often.
void seed_nodes(const std::vector<uint8_t> &stream, std::vector<uint32_t> *nodes) {
  for (uint32_t i = 1; i <= 8; ++i) nodes->push_back(i);
  // The first record's index is the one most worth having.
  if (stream.size() >= ZOTREE_STREAM_HEADER_SIZE)
    nodes->push_back(zotree_stream_get_u32(stream.data() + ZOTREE_STREAM_OFFSET_INDEX));
}

[[noreturn]] void fail(const std::string &what) {
  std::fprintf(stderr, "restore fuzz: %s\n", what.c_str());
  std::abort();
}

// A few batch walks the calls choose, on tree and its twin.
void compare_walks(ZoTree *tree, ZoTree *twin, ByteReader calls, const std::vector<uint32_t> &nodes) {
  ZoTreeView view = {};
  uint8_t flags[32];
  for (int walks = 0; walks < 4 && !calls.empty(); ++walks) {
    WalkPlan plan = {};
    plan.start.walk = 1 + calls.u8() % WVTREEN_WALK_PREV_COL;
    plan.start.top = (calls.u8() & 3) ? 1 : nodes[calls.u8() % nodes.size()];
    plan.start.node = nodes[calls.u8() % nodes.size()];
    plan.start.level = calls.u8() % 5;
    uint8_t shown = calls.u8();
    for (int l = 0; l < 8; ++l) view.levelShown[l] = uint8_t((shown >> l) & 1);
    for (size_t i = 0; i < sizeof flags; ++i) flags[i] = uint8_t(calls.u8() & 1);
    view.nodeFlags = flags;
    view.nodeFlagCount = sizeof flags;
    view.pagesPerRow = uint16_t(1 + calls.u8() % 4);
    plan.view = &view;
    plan.rooms = {uint32_t(1 + calls.u8() % 8), 3};
    plan.calls = 16;
    plan.scrambleSeed = calls.u8();
    std::string diff = compare_walk(tree, twin, plan);
    if (!diff.empty()) fail(diff);
  }
}

// A save of node through the stream table on tree and into memory on twin
// must give the same status and bytes.
void compare_saves(ZoTree *tree, ZoTree *twin, uint32_t node, uint32_t depth) {
  MemStream viaTable;
  int32_t a = ZoTreeSaveBranch(tree, node, depth, &viaTable, mem_stream_ops());
  std::vector<uint8_t> room(viaTable.limit);
  wvtreenMemoryStream memory = {room.data(), 0, room.size(), nullptr, nullptr};
  int32_t b = wvtreenSaveBranchToMemory(twin, node, depth, &memory);
  // The table's stream refuses writes past its limit with -1; the fixed
  // memory past the same room with ZOTREE_E_NOMEM.
  if (a == -1 && b == ZOTREE_E_NOMEM) return;
  std::vector<uint8_t> written(room.begin(), room.begin() + memory.size);
  if (a != b || (a == 0 && written != viaTable.bytes))
    fail("save of " + std::to_string(node) + " gives " + std::to_string(a) + " through the table, " +
         std::to_string(b) + " into memory");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  size_t tail = size_t(data[0]) * 8;
  if (tail > size - 1) tail = size - 1;
  MemStream stream;
  stream.bytes.assign(data + 1, data + size - tail);
  ByteReader calls{data + size - tail, tail, 0};

  ZoTree *tree = nullptr, *twin = nullptr;
  if (ZoTreeNew(&tree) != 0) return 0;
  if (ZoTreeNew(&twin) != 0) {
    ZoTreeDone(tree);
    return 0;
  }
  // The last byte also picks when lists of pages move into blocks, so that
  // the calls on a restored tree take that path too: never early, or from
  // 2, 4 or 8 pages.
  const uint32_t kFrom[] = {0, 2, 4, 8};
  for (ZoTree *t : {tree, twin}) page_blocks_set_from(t, kFrom[data[size - 1] % 4]);
  int32_t viaTable = ZoTreeRestoreBranch(tree, &stream, mem_stream_ops());
  int32_t fromMemory = wvtreenRestoreBranchFromMemory(twin, stream.bytes.data(), stream.bytes.size());
  if (viaTable != fromMemory)
    fail("restore gives " + std::to_string(viaTable) + " through the table, " + std::to_string(fromMemory) +
         " from memory");
  std::vector<uint32_t> nodes;
  seed_nodes(stream.bytes, &nodes);
  compare_walks(tree, twin, calls, nodes);
  compare_saves(tree, twin, nodes[calls.u8() % nodes.size()], calls.u8() % 4);
  ZoTreeDone(twin);
  drive(tree, &calls, &nodes, DriveOptions{64, true, true});
  ZoTreeDone(tree);
  return 0;
}
