// Stream sweeps: a save and a restore run once per call they make to the
// client's stream operations, with call N made to fail (N = 1, 2, ... until
// a run completes). Each failure must give the documented status, a failed
// save must remove its stream, a failed restore must keep the records
// before the failure and mark the one in progress freed, every opened
// stream must be closed once, and nothing may leak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "store/node_access.h"
#include "store/record.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"

namespace {

// Failure results, one per operation, so the status tells which one failed.
constexpr int32_t kCreateFails = -7101;
constexpr int32_t kOpenFails = -7102;
constexpr int32_t kWriteFails = -7103;
constexpr int32_t kCloseFails = -7104;

// One in-memory stream and a count of the calls made to it; call number
// failAt (1-based over create, open, write, read and close) fails.
struct CountedStream {
  std::vector<uint8_t> bytes;
  bool exists = false;
  size_t readAt = 0;
  int openHandles = 0;
  int closes = 0;
  int removes = 0;
  uint32_t calls = 0;
  uint32_t failAt = 0;
  bool shortRead = false;      // the failing read gives half, not -1
  char failedOp = 0;           // 'c'reate, 'o'pen, 'w'rite, 'r'ead, 'x' close
  size_t failedReadOffset = 0; // where the failing read would have started
  bool fails(char op) {
    if (++calls != failAt) return false;
    failedOp = op;
    return true;
  }
};

// The library hands the name through untouched: it is the stream itself.
CountedStream *stream_of(const void *name) { return static_cast<CountedStream *>(const_cast<void *>(name)); }
// The one stream open at a time; handles are 0, a valid handle.
thread_local CountedStream *g_open = nullptr;

int32_t ZOTREE_CALL s_create(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) {
  CountedStream *s = stream_of(name);
  if (s->fails('c')) return kCreateFails;
  s->bytes.clear();
  s->exists = true;
  ++s->openHandles;
  g_open = s;
  return 0;
}
int32_t ZOTREE_CALL s_remove(const void *name, uint32_t) {
  CountedStream *s = stream_of(name);
  ++s->removes;
  s->bytes.clear();
  s->exists = false;
  return 0;
}
int32_t ZOTREE_CALL s_open(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) {
  CountedStream *s = stream_of(name);
  if (s->fails('o')) return kOpenFails;
  s->readAt = 0;
  ++s->openHandles;
  g_open = s;
  return 0;
}
int32_t ZOTREE_CALL s_close(int32_t handle) {
  CountedStream *s = g_open;
  EXPECT_EQ(handle, 0);
  if (!s) return ZOTREE_E_PARAM;
  --s->openHandles;
  ++s->closes;
  g_open = nullptr;
  return s->fails('x') ? kCloseFails : 0;
}
int32_t ZOTREE_CALL s_write(int32_t, const void *bytes, uint32_t length) {
  CountedStream *s = g_open;
  if (s->fails('w')) return kWriteFails;
  const auto *b = static_cast<const uint8_t *>(bytes);
  s->bytes.insert(s->bytes.end(), b, b + length);
  return 0;
}
int32_t ZOTREE_CALL s_read(int32_t, void *bytes, uint32_t length) {
  CountedStream *s = g_open;
  bool failing = s->fails('r');
  if (failing) s->failedReadOffset = s->readAt;
  if (failing && !s->shortRead) return -1;
  size_t n = std::min<size_t>(length, s->bytes.size() - s->readAt);
  if (failing) n /= 2;
  std::memcpy(bytes, s->bytes.data() + s->readAt, n);
  s->readAt += n;
  return int32_t(n);
}
void ZOTREE_CALL s_extra() {}

const ZoTreeStreamOps kOps = {0, s_create, s_remove, s_open, s_close, s_write, s_read, s_extra};

// ---- The stream's records ----

struct StreamRecord {
  uint32_t index;
  size_t offset, size;
};

std::vector<StreamRecord> records_of(const std::vector<uint8_t> &bytes) {
  std::vector<StreamRecord> out;
  for (size_t at = 0; at + 4 < bytes.size();) {
    const uint8_t *r = bytes.data() + at;
    uint32_t level = r[4];
    size_t size = level == 0 ? 14 : 18 + 12 * level + 4 * (get_u32(r + 10) & 0xFFFF);
    out.push_back({get_u32(r + 6), at, size});
    at += size;
  }
  return out;
}

// The record of index written out as a stream record, or "" when it has
// none. Its detached flag goes to *detached.
std::string as_stream_record(ZoTree *tree, uint32_t index, bool *detached) {
  uint8_t *rec = nullptr;
  if (node_pin_quiet(tree, index, &rec) != 0) return "";
  *detached = rec_is_detached(rec);
  std::string out(reinterpret_cast<const char *>(rec), kRecHeaderSize);
  if (!rec_is_branch(rec)) {
    out.append(reinterpret_cast<const char *>(rec) + kPageSlotHint, 4);
  } else {
    uint32_t level = rec_level(rec);
    out.append(reinterpret_cast<const char *>(rec) + kBranchChildCount, 4 + 12 * level + 4);
    out.append(reinterpret_cast<const char *>(br_children(rec)), 4 * size_t(br_child_count(rec)));
  }
  node_release(tree, index);
  return out;
}

std::string slice(const std::vector<uint8_t> &bytes, const StreamRecord &r) {
  return std::string(reinterpret_cast<const char *>(bytes.data()) + r.offset, r.size);
}

const char *kOutline = "4(3(2(1(0 0 0) 1(0 0) 1) 2(1(0))) 3(2(1(0))))";

// ---- Save ----

struct SaveCase {
  uint32_t node, depth;
};

TEST(SweepStream, EverySaveCallFails) {
  for (SaveCase c : {SaveCase{1, 0}, SaveCase{3, 2}, SaveCase{2, 1}}) {
    SCOPED_TRACE("save of " + std::to_string(c.node) + " to depth " + std::to_string(c.depth));
    std::vector<uint8_t> clean;
    uint32_t n = 1;
    for (;; ++n) {
      SCOPED_TRACE("call " + std::to_string(n));
      int64_t baseline = alloc_outstanding();
      ZoTree *tree = nullptr;
      ASSERT_EQ(ZoTreeNew(&tree), 0);
      build_tree(tree, kOutline);
      std::string before = shape(tree);
      CountedStream stream;
      stream.bytes = {1, 2, 3}; // an older stream of that name
      stream.exists = true;
      stream.failAt = n;
      int32_t status = ZoTreeSaveBranch(tree, c.node, c.depth, &stream, &kOps);
      EXPECT_EQ(stream.openHandles, 0);
      EXPECT_EQ(shape(tree), before);
      EXPECT_TREE_OK(tree);
      ZoTreeDone(tree);
      EXPECT_EQ(alloc_outstanding(), baseline);
      if (!stream.failedOp) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(stream.removes, 0);
        clean = stream.bytes;
        break;
      }
      switch (stream.failedOp) {
      case 'c': // nothing opened, nothing removed
        EXPECT_EQ(status, kCreateFails);
        EXPECT_EQ(stream.closes, 0);
        EXPECT_EQ(stream.removes, 0);
        break;
      case 'w': // closed and removed
        EXPECT_EQ(status, kWriteFails);
        EXPECT_EQ(stream.closes, 1);
        EXPECT_EQ(stream.removes, 1);
        EXPECT_FALSE(stream.exists);
        break;
      case 'x': // the save was complete: the stream stays
        EXPECT_EQ(status, kCloseFails);
        EXPECT_EQ(stream.closes, 1);
        EXPECT_EQ(stream.removes, 0);
        EXPECT_TRUE(stream.exists);
        break;
      default:
        ADD_FAILURE() << "a save called " << stream.failedOp;
      }
      if (testing::Test::HasFailure()) return;
    }
    ASSERT_GT(clean.size(), 4u);
    std::printf("[ sweep    ] save of %u to depth %u: %u stream call failure points, %zu records\n", c.node,
                c.depth, n - 1, records_of(clean).size());
  }
}

// ---- Restore ----

// A whole tree saved through the counted streams, without failures.
std::vector<uint8_t> saved_bytes() {
  ZoTree *tree = nullptr;
  EXPECT_EQ(ZoTreeNew(&tree), 0);
  build_tree(tree, kOutline);
  CountedStream stream;
  EXPECT_EQ(ZoTreeSaveBranch(tree, 1, 0, &stream, &kOps), 0);
  ZoTreeDone(tree);
  return stream.bytes;
}

TEST(SweepStream, EveryRestoreCallFails) {
  const std::vector<uint8_t> saved = saved_bytes();
  const std::vector<StreamRecord> records = records_of(saved);
  ASSERT_EQ(records.size(), 18u);
  for (bool shortRead : {false, true}) {
    SCOPED_TRACE(shortRead ? "short reads" : "failing reads");
    uint32_t n = 1;
    for (;; ++n) {
      SCOPED_TRACE("call " + std::to_string(n));
      int64_t baseline = alloc_outstanding();
      ZoTree *tree = nullptr;
      ASSERT_EQ(ZoTreeNew(&tree), 0);
      CountedStream stream;
      stream.bytes = saved;
      stream.exists = true;
      stream.failAt = n;
      stream.shortRead = shortRead;
      int32_t status = ZoTreeRestoreBranch(tree, &stream, &kOps);
      EXPECT_EQ(stream.openHandles, 0);
      EXPECT_EQ(stream.removes, 0);
      EXPECT_EQ(stream.bytes, saved);

      // Which records must be there: all of them unless a read failed; then
      // those before the failing read's record, and that one marked freed
      // when its header had been read.
      size_t complete = records.size();
      bool inProgress = false;
      switch (stream.failedOp) {
      case 0:
        EXPECT_EQ(status, 0);
        break;
      case 'o':
        EXPECT_EQ(status, kOpenFails);
        EXPECT_EQ(stream.closes, 0);
        complete = 0;
        break;
      case 'r': {
        EXPECT_EQ(status, ZOTREE_E_EOF);
        EXPECT_EQ(stream.closes, 1);
        complete = 0;
        while (complete < records.size() &&
               records[complete].offset + records[complete].size <= stream.failedReadOffset)
          ++complete;
        if (complete < records.size()) {
          size_t into = stream.failedReadOffset - records[complete].offset;
          bool branch = saved[records[complete].offset + 4] != 0;
          inProgress = into > (branch ? 10u : 0u);
        }
        break;
      }
      case 'x':
        EXPECT_EQ(status, kCloseFails);
        EXPECT_EQ(stream.closes, 1);
        break;
      default:
        ADD_FAILURE() << "a restore called " << stream.failedOp;
      }
      for (size_t i = 0; i < records.size(); ++i) {
        bool detached = false;
        std::string got = as_stream_record(tree, records[i].index, &detached);
        if (i < complete) {
          EXPECT_EQ(got, slice(saved, records[i])) << "record " << records[i].index;
          EXPECT_FALSE(detached) << "record " << records[i].index;
        } else if (i == complete && inProgress) {
          EXPECT_NE(got, "") << "record in progress " << records[i].index;
          EXPECT_TRUE(detached) << "record in progress " << records[i].index;
        } else {
          EXPECT_EQ(got, "") << "record " << records[i].index << " after the failure";
        }
      }
      if (complete == records.size()) {
        EXPECT_TREE_OK(tree);
      }
      bool done = !stream.failedOp;
      ZoTreeDone(tree);
      EXPECT_EQ(alloc_outstanding(), baseline);
      if (done || testing::Test::HasFailure()) break;
    }
    std::printf("[ sweep    ] restore of %zu records, %s: %u stream call failure points\n", records.size(),
                shortRead ? "short reads" : "failing reads", n - 1);
  }
}

} // namespace
