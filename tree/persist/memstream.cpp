// Memory streams: a branch saved into the caller's memory and restored from
// it (wvtreenSaveBranchToMemory, wvtreenRestoreBranchFromMemory), through
// the same save and restore as the stream exports, so the bytes and every
// status are theirs; only the write and read of each piece differ
// (persist/stream.h), a copy in place of a call through the stream table.
#include <cstdint>

#include "persist/stream.h"
#include "store/node_access.h"
#include "store/record.h"

int32_t stream_grow(wvtreenMemoryStream *memory, size_t length) {
  if (memory->size > SIZE_MAX - length) return ZOTREE_E_NOMEM;
  size_t needed = memory->size + length;
  if (!memory->grow) return ZOTREE_E_NOMEM;
  // By half again at least, so that a save asks a few dozen times at most.
  size_t grown = memory->capacity + memory->capacity / 2;
  int32_t status = memory->grow(memory, needed > grown ? needed : grown);
  if (status != 0) return status;
  // A grow that answers 0 without the room fails as having none.
  if (!memory->bytes || memory->capacity < needed) return ZOTREE_E_NOMEM;
  return 0;
}

// The exports are native only: the DLL's table holds the 72 functions alone.
#if !defined(_WIN32)

namespace {

// ---- Room for a save ----

// A save's first request for room: about the bytes the branch of node
// takes down to depth, from its per-level counts. Only a hint (a damaged
// tree's counts may say anything), so it is held to a few dozen bytes a
// record of the tree. 0 when node cannot be read.
size_t saved_size_hint(ZoTree *tree, uint32_t node, uint32_t depth) {
  uint8_t *record = nullptr;
  if (node_pin_quiet(tree, node, &record) != 0) return 0;
  uint32_t level = rec_level(record);
  uint64_t bytes = ZOTREE_STREAM_END_MARK_SIZE + record_size(level, 0);
  if (level != 0) {
    bytes += 4 * uint64_t(listed_children(record));
    uint32_t cut = depth >= 1 && depth <= level + 1 ? level + 1 - depth : 0;
    // Every node of level l >= cut is one record; a branch's list holds
    // the nodes one level down, saved or not.
    for (uint32_t l = cut; l < level; ++l) {
      uint64_t nodes = br_level_count(record, l);
      bytes += nodes * (l == 0 ? ZOTREE_STREAM_PAGE_SIZE : ZOTREE_STREAM_BRANCH_SIZE(l, 0));
      if (l != 0) bytes += 4 * uint64_t(br_level_count(record, l - 1));
    }
  }
  node_release(tree, node);
  uint64_t records = tree->nodeTable ? tree->nodeTable->recordCount : 0;
  uint64_t most = 64 * (records + 1);
  return size_t(bytes < most ? bytes : most);
}

} // namespace

// ---- Exports ----

// save_branch into stream's memory, after the room for the branch is asked
// for once (a refusal then only means smaller steps later). A failure puts
// stream->size back, as a failed save removes its stream.
extern "C" WVTREEN_API int32_t wvtreenSaveBranchToMemory(ZoTree *tree, uint32_t node, uint32_t depth,
                                                         wvtreenMemoryStream *stream) {
  if (!tree || !stream || stream->size > stream->capacity || (!stream->bytes && stream->capacity != 0))
    return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  const size_t kept = stream->size;
  size_t hint = saved_size_hint(tree, node, depth);
  if (stream->grow && stream->capacity - kept < hint && kept <= SIZE_MAX - hint) {
    // A refusal is no failure: the save asks again, for less, as it
    // writes. A grow that broke the stream is one.
    int32_t refused = stream->grow(stream, kept + hint);
    (void)refused;
    if (stream->capacity < kept || (!stream->bytes && stream->capacity != 0)) return ZOTREE_E_NOMEM;
  }
  StreamIo io = {};
  io.memory = stream;
  int32_t status = save_branch(tree, node, depth, &io);
  if (status != 0) stream->size = kept;
  return status;
}

// restore_branch from size bytes at bytes.
extern "C" WVTREEN_API int32_t wvtreenRestoreBranchFromMemory(ZoTree *tree, const void *bytes, size_t size) {
  if (!tree || (!bytes && size != 0)) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  static const uint8_t kEmpty = 0;
  StreamIo io = {};
  io.source = bytes ? static_cast<const uint8_t *>(bytes) : &kEmpty;
  io.sourceSize = size;
  return restore_branch(tree, &io);
}

#endif
