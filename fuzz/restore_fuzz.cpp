// Fuzz target: arbitrary bytes restored as a branch stream into a fresh
// tree, then a bounded run of queries and edits on whatever came back.
//
// Input: one byte n, then the stream (all bytes but the last n*8), then the
// last n*8 bytes, which choose the calls. With n = 0 the whole rest is the
// stream, so seed streams can be used as they stand after a 0 byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver.h"
#include "store/page_blocks.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  size_t tail = size_t(data[0]) * 8;
  if (tail > size - 1) tail = size - 1;
  MemStream stream;
  stream.bytes.assign(data + 1, data + size - tail);
  ByteReader calls{data + size - tail, tail, 0};

  ZoTree *tree = nullptr;
  if (ZoTreeNew(&tree) != 0) return 0;
  // The last byte also picks when lists of pages move into blocks, so that
  // the calls on a restored tree take that path too: never early, or from
  // 2, 4 or 8 pages.
  const uint32_t kFrom[] = {0, 2, 4, 8};
  page_blocks_set_from(tree, kFrom[data[size - 1] % 4]);
  ZoTreeRestoreBranch(tree, &stream, mem_stream_ops());
  std::vector<uint32_t> nodes;
  seed_nodes(stream.bytes, &nodes);
  drive(tree, &calls, &nodes, DriveOptions{64, true, true});
  ZoTreeDone(tree);
  return 0;
}
