// Branch restore: recreates every record of a saved stream (layout and
// what is accepted in persist/stream.h) under its saved index, and raises
// the handle's counters past the restored indices. It places nothing in a
// child list and changes no ancestor's counts.
#include <cstring>

#include "persist/stream.h"
#include "store/damage.h"
#include "store/handle.h"
#include "store/node_access.h"
#include "store/pool.h"
#include "store/record.h"

namespace {

struct RestoreRun {
  ZoTree *tree;
  StreamIo *io;
  StreamScratch body; // the current record's bytes after its header
};

// One record's header as read: the common header bytes, and for a branch its
// child count, already taken modulo 65,536.
struct StreamHeader {
  uint8_t bytes[ZOTREE_STREAM_BRANCH_HEADER_SIZE];
  uint32_t level;
  uint32_t entries;
  uint32_t index;
};

// Reads exactly length bytes into bytes. ZOTREE_E_EOF for a short read or a
// failing read.
int32_t read_exact(RestoreRun *run, uint8_t *bytes, size_t length) {
  int32_t n = stream_read(run->io, bytes, length);
  return n >= 0 && size_t(n) == length ? 0 : WVTREEN_DAMAGED(ZOTREE_E_EOF);
}

// Reads the next record's header into *header, or sets *done at the end
// mark. ZOTREE_E_EOF for a stream that ends early or lacks the end mark;
// ZOTREE_E_PARAM for an index of 0 or one past kStreamMaxIndex.
int32_t read_header(RestoreRun *run, StreamHeader *header, bool *done) {
  *done = false;
  int32_t n = stream_read(run->io, header->bytes, ZOTREE_STREAM_HEADER_SIZE);
  if (n != int32_t(ZOTREE_STREAM_HEADER_SIZE)) {
    // Only a read of exactly 4 bytes can be the end mark, so a parent index
    // of 0x1234 at a record's start is still a record.
    if (n == int32_t(ZOTREE_STREAM_END_MARK_SIZE) && get_u32(header->bytes) == ZOTREE_STREAM_END_MARK) {
      *done = true;
      return 0;
    }
    return WVTREEN_DAMAGED(ZOTREE_E_EOF);
  }
  header->level = rec_level(header->bytes);
  header->index = rec_index(header->bytes);
  header->entries = 0;
  if (header->level != 0) {
    int32_t status = read_exact(run, header->bytes + ZOTREE_STREAM_OFFSET_CHILD_COUNT, 4);
    if (status != 0) return status;
    header->entries = zotree_stream_child_entries(get_u32(header->bytes + ZOTREE_STREAM_OFFSET_CHILD_COUNT));
  }
  if (header->index == 0 || header->index > kStreamMaxIndex) return WVTREEN_DAMAGED(ZOTREE_E_PARAM);
  return 0;
}

// Bytes of the record after its stream header: a page's slotHint, or a
// branch's level groups, slotHint and child list.
size_t body_size(const StreamHeader *header) {
  if (header->level == 0) return 4;
  return stream_group_bytes(header->level) + size_t(4) * header->entries;
}

// Reads the record's body into run->body: one read for a page, two for a
// branch with children. ZOTREE_E_EOF; ZOTREE_E_NOMEM for the scratch.
int32_t read_body(RestoreRun *run, const StreamHeader *header) {
  size_t size = body_size(header);
  if (!scratch_reserve(&run->body, size)) return ZOTREE_E_NOMEM;
  if (header->level == 0) return read_exact(run, run->body.bytes, size);
  size_t groups = stream_group_bytes(header->level);
  int32_t status = read_exact(run, run->body.bytes, groups);
  if (status != 0 || header->entries == 0) return status;
  return read_exact(run, run->body.bytes + groups, size - groups);
}

// Fills the freshly allocated record of header->index from the header and
// run->body. Node access failures.
int32_t fill_record(RestoreRun *run, const StreamHeader *header) {
  uint8_t *record = nullptr;
  int32_t status = node_pin(run->tree, header->index, &record);
  if (status != 0) return status;
  // The newest record of the index is no longer the one allocated when a
  // client's code, run since, made another of that index: never fill one
  // too small for the stream's record.
  if (node_record_size(record) < record_size(header->level, header->entries)) {
    node_release(run->tree, header->index);
    return WVTREEN_DAMAGED(ZOTREE_E_INTERNAL);
  }
  rec_set_header(record, header->bytes);
  if (header->level == 0) {
    rec_set_slot_hint(record, get_u32(run->body.bytes));
  } else {
    uint32_t level = header->level;
    size_t groups = stream_group_bytes(level);
    std::memcpy(br_level_group(record, 0), run->body.bytes, groups);
    br_set_child_offset(record, branch_child_list_offset(level));
    br_set_child_capacity(record, header->entries);
    std::memcpy(br_children(record), run->body.bytes + groups, size_t(4) * header->entries);
    br_set_child_count(record, header->entries);
  }
  node_release(run->tree, header->index);
  return 0;
}

// Records index as taken: out of the pool, and nextIndex above it.
void claim_index(ZoTree *tree, uint32_t index) {
  pool_withdraw(tree, index);
  if (index >= tree->nextIndex) tree->nextIndex = index + 1;
}

// Restores one record whose header has been read. Allocation's failure
// (nothing left behind); a body or pin failure marks the new record freed.
int32_t restore_record(RestoreRun *run, const StreamHeader *header) {
  // Claimed first, so that a node the high-water notification draws can
  // never take the index of the record being filled.
  claim_index(run->tree, header->index);
  // A positive status is the high-water notification's own result, which
  // lets the record go on, as for node creation.
  int32_t status = record_allocate(run->tree, header->index, header->level, header->entries);
  if (status < 0) return status;
  status = read_body(run, header);
  if (status == 0) status = fill_record(run, header);
  if (status != 0) {
    // The record has no children yet, so no other node is touched.
    node_free(run->tree, header->index);
    return status;
  }
  return 0;
}

// Restores records up to the end mark. The first failure's status.
int32_t restore_records(RestoreRun *run) {
  for (;;) {
    StreamHeader header;
    bool done = false;
    int32_t status = read_header(run, &header, &done);
    if (status != 0 || done) return status;
    status = restore_record(run, &header);
    if (status != 0) return status;
  }
}

} // namespace

int32_t restore_branch(ZoTree *tree, StreamIo *io) {
  RestoreRun run = {};
  run.tree = tree;
  run.io = io;
  int32_t status = restore_records(&run);
  scratch_release(&run.body);
  return status;
}

// Recreates every record of the stream named streamName, read through ops
// or, when ops is null, the built-in file streams (streamName a path).
// Returns close's status after a complete restore; open's negative result;
// otherwise the first failure, after closing the stream: ZOTREE_E_EOF for a
// stream that ends early or without its end mark, ZOTREE_E_PARAM for a
// record's index 0 or one that would wrap the counters, allocation and node
// access failures. Records restored before a failure stay. ZOTREE_E_PARAM
// for a null tree, or a null name with the built-in streams.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeRestoreBranch(ZoTree *tree, const void *streamName,
                                                               const ZoTreeStreamOps *ops) {
  if (!tree || (!ops && !streamName)) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  StreamIo io = {};
  io.ops = stream_ops_or_builtin(ops);
  io.handle = io.ops->open(streamName, 0, 0, 0, kStreamOpenMode);
  if (io.handle < 0) return io.handle;
  int32_t status = restore_branch(tree, &io);
  if (status == 0) return io.ops->close(io.handle);
  io.ops->close(io.handle);
  return status;
}
