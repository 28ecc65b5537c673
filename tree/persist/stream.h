// Branch streams: what ZoTreeSaveBranch and ZoTreeRestoreBranch share. The
// byte layout is public, in include/wvtreen_stream.h; this file holds what
// only the library knows of it.
//
// A stream record is the node's record (store/record.h) less two branch
// fields, childOffset and childCapacity; every other field keeps its order:
//
//   Page:    stream bytes 0 .. 13 are record bytes 0 .. 13.
//   Branch:  stream bytes 0 .. 9 (parent, level, flags, index) are record
//            bytes 0 .. 9; from childCount on (childCount, level groups,
//            slotHint, children) stream offset = record offset - 8.
//
// A save writes K = childCount modulo 65,536 child entries; a restore
// allocates room for K, sets childOffset to 26 + 12*L and childCapacity to
// K. The static_asserts below hold the two layouts to this.
//
// What a restore accepts: any stream that parses. Records are recreated as
// they stand (levels, parents, child lists are not checked against each
// other or the tree); a restored index hides an older record of the same
// index. It refuses, with ZOTREE_E_PARAM, a record whose index is 0 or
// above 0xFFFFFFFF - 25, where the index high-water mark (index + 25) or
// nextIndex (index + 1) would wrap.
//
// The library does no buffering: a page costs one write, a branch two or
// three; a restore issues two to four reads per record. Record bytes pass
// through a scratch copy so that no record pointer is held while a client's
// stream operation runs.
#ifndef WVTREEN_PERSIST_STREAM_H
#define WVTREEN_PERSIST_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/handle.h"
#include "store/record.h"
#include "wvtreen.h"
#include "wvtreen_stream.h"

// Every record opens with the record's own header.
static_assert(ZOTREE_STREAM_OFFSET_PARENT == kRecParent && ZOTREE_STREAM_OFFSET_LEVEL == kRecLevel &&
              ZOTREE_STREAM_OFFSET_FLAGS == kRecFlags && ZOTREE_STREAM_OFFSET_INDEX == kRecIndex &&
              ZOTREE_STREAM_HEADER_SIZE == kRecHeaderSize);
// A page is its record.
static_assert(ZOTREE_STREAM_OFFSET_PAGE_SLOT_HINT == kPageSlotHint && ZOTREE_STREAM_PAGE_SIZE == kPageSize);
// A branch's childCount takes the place of childOffset, right after the
// header; the rest of the branch moves down by the two fields left out.
constexpr uint32_t kStreamLeftOut = kBranchChildCount - kBranchChildOffset;
static_assert(ZOTREE_STREAM_OFFSET_CHILD_COUNT == kBranchChildOffset &&
              ZOTREE_STREAM_BRANCH_HEADER_SIZE == kRecHeaderSize + 4);
static_assert(ZOTREE_STREAM_OFFSET_GROUP(0) == kBranchLevelGroups - kStreamLeftOut &&
              ZOTREE_STREAM_OFFSET_CHILDREN(0) == kBranchFixedSize - kStreamLeftOut &&
              ZOTREE_STREAM_GROUP_SIZE == kLevelGroupSize);
static_assert(ZOTREE_STREAM_MAX_CHILDREN == kMaxChildren);

// The highest index a stream may hold: the highest the tree ever keeps.
constexpr uint32_t kStreamMaxIndex = kHighestIndex;
// Arguments passed to create and open as they stand.
constexpr uint32_t kStreamOpenMode = 64;

// Bytes of a branch's level groups and slotHint, which record and stream
// hold alike: from the first group up to the children.
inline size_t stream_group_bytes(uint32_t level) {
  return ZOTREE_STREAM_OFFSET_CHILDREN(size_t(level)) - ZOTREE_STREAM_BRANCH_HEADER_SIZE;
}

// The caller's table, or the built-in file streams when it is null.
const ZoTreeStreamOps *stream_ops_or_builtin(const ZoTreeStreamOps *ops);

// ---- Where the records go or come from ----

// A save's or a restore's stream: the stream operations with the handle
// they opened, or, with memory set, the caller's memory, written or read
// without a call per record.
struct StreamIo {
  const ZoTreeStreamOps *ops; // when memory is null
  int32_t handle;
  wvtreenMemoryStream *memory; // a save into memory: appended to
  const uint8_t *source;       // a restore from memory: sourceSize bytes,
  size_t sourceSize;           // read from sourcePos on
  size_t sourcePos;
};

// Room for length more bytes in a save's memory: grow's status, or
// ZOTREE_E_NOMEM without grow. Full path of stream_write.
int32_t stream_grow(wvtreenMemoryStream *memory, size_t length);

// Writes length bytes: write's own non-zero result, or the memory's
// growth failure, on failure.
inline int32_t stream_write(StreamIo *io, const void *bytes, size_t length) {
  wvtreenMemoryStream *memory = io->memory;
  if (!memory) return io->ops->write(io->handle, bytes, uint32_t(length));
  if (memory->capacity - memory->size < length) {
    int32_t status = stream_grow(memory, length);
    if (status != 0) return status;
  }
  std::memcpy(memory->bytes + memory->size, bytes, length);
  memory->size += length;
  return 0;
}

// Reads up to length bytes and gives how many came (fewer at the end), or
// read's own negative result.
inline int32_t stream_read(StreamIo *io, void *bytes, size_t length) {
  if (!io->source) return io->ops->read(io->handle, bytes, uint32_t(length));
  size_t left = io->sourceSize - io->sourcePos;
  size_t n = length < left ? length : left;
  if (n != 0) std::memcpy(bytes, io->source + io->sourcePos, n);
  io->sourcePos += n;
  return int32_t(n);
}

// Writes node and the depth levels from its own down, then the end mark,
// to io (opened). The first failure's status; nothing is closed or removed.
int32_t save_branch(ZoTree *tree, uint32_t node, uint32_t depth, StreamIo *io);
// Restores records from io (opened) up to the end mark. The first failure's
// status; nothing is closed.
int32_t restore_branch(ZoTree *tree, StreamIo *io);

// A growable block from block allocation, reused across the records of one
// call and released before the call returns.
struct StreamScratch {
  uint8_t *bytes;  // null until the first reserve
  size_t capacity; // usable bytes at bytes
};

// Makes room for size bytes (the contents are not kept). False when memory
// is exhausted; the scratch is then unchanged.
bool scratch_reserve(StreamScratch *scratch, size_t size);
void scratch_release(StreamScratch *scratch);

#endif
