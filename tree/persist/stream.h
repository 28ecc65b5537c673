// Branch streams: the byte layout that ZoTreeSaveBranch writes and
// ZoTreeRestoreBranch reads, and the helpers both sides share.
//
// A stream is the saved records in pre-order (the start node, then each
// node before its children, children in slot order, a whole sub-tree before
// its parent's next child), then a 4-byte end mark. No header, no version,
// no record count. Little-endian throughout.
//
// Each stream record is the node's record (layout in store/record.h) with
// two branch fields left out, childOffset and childCapacity:
//
//   Page, 14 bytes:           record bytes 0 .. 13, unchanged.
//   Branch of level L with K children, 18 + 12*L + 4*K bytes:
//     OFFSET      SIZE  FROM THE RECORD
//     0           10    parent, level, flags, index     (record 0 .. 9)
//     10          4     childCount K                    (record 18)
//     14          12*L  level groups 0 .. L-1           (record 22)
//     14 + 12*L   4     slotHint                        (record 22 + 12*L)
//     18 + 12*L   4*K   child list                      (record 26 + 12*L)
//   End mark: the 32-bit value 0x1234 (bytes 34 12 00 00), the last four
//   bytes of the stream. Only a header read that returns exactly 4 bytes
//   holding it ends a restore; bytes after it are read as another record.
//
// Both sides take K modulo 65,536 (a child list holds at most 65,535), so
// a lying count can never make a record larger than 265 KB. The restore
// sets childOffset to 26 + 12*L and childCapacity to K.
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

#include "store/handle.h"
#include "store/record.h"
#include "wvtreen.h"

constexpr uint32_t kStreamEndMark = 0x1234;
constexpr uint32_t kStreamEndMarkSize = 4;
// Stream bytes of a branch header: parent, level, flags, index, childCount.
constexpr uint32_t kStreamBranchHeaderSize = kRecHeaderSize + 4;
// The highest index a stream may hold: the highest the tree ever keeps.
constexpr uint32_t kStreamMaxIndex = kHighestIndex;
// Arguments passed to create and open as they stand.
constexpr uint32_t kStreamOpenMode = 64;

// Entries of a child list as both sides count them.
inline uint32_t stream_child_entries(uint32_t childCount) { return childCount & 0xFFFF; }

// Bytes of a branch's level groups and slotHint: record and stream alike.
inline size_t stream_group_bytes(uint32_t level) { return size_t(kGroupSize) * level + 4; }

// The caller's table, or the built-in file streams when it is null.
const ZoTreeStreamOps *stream_ops_or_builtin(const ZoTreeStreamOps *ops);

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
