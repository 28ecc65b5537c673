// Branch save and restore: the stream's bytes, round trips, depth cuts,
// every stream failure, malformed streams and the restore's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/handle.h"
#include "store/node_access.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"

namespace {

// ---- A scripted in-memory stream: logs every call, fails on request ----

struct Script {
  std::vector<uint8_t> bytes; // the one stream
  size_t readPos = 0;
  int32_t createResult = 0; // handle, or a failure
  int32_t openResult = 0;
  int failWriteAt = 0; // 1-based write call that fails; 0: none
  int failReadAt = 0;  // 1-based read call that returns 0 bytes; 0: none
  int32_t closeResult = 0;
  int creates = 0, opens = 0, closes = 0, removes = 0, writes = 0, reads = 0;
  std::vector<uint32_t> writeLengths;
};
Script script;

// The values between the name and the mode are passed as 0 (the built-in
// streams ignore them; a client's may not).
int32_t ZOTREE_CALL s_create(const void *, uint32_t a, uint32_t b, uint32_t c, uint32_t mode) {
  ++script.creates;
  EXPECT_EQ(a | b | c | mode, 0u);
  if (script.createResult >= 0) script.bytes.clear();
  return script.createResult;
}
int32_t ZOTREE_CALL s_remove(const void *, uint32_t) {
  ++script.removes;
  script.bytes.clear();
  return 0;
}
int32_t ZOTREE_CALL s_open(const void *, uint32_t a, uint32_t b, uint32_t c, uint32_t mode) {
  ++script.opens;
  EXPECT_EQ(a | b | c, 0u);
  EXPECT_EQ(mode, 64u);
  script.readPos = 0;
  return script.openResult;
}
int32_t ZOTREE_CALL s_close(int32_t) {
  ++script.closes;
  return script.closeResult;
}
int32_t ZOTREE_CALL s_write(int32_t, const void *bytes, uint32_t length) {
  if (++script.writes == script.failWriteAt) return -77;
  script.writeLengths.push_back(length);
  auto *p = static_cast<const uint8_t *>(bytes);
  script.bytes.insert(script.bytes.end(), p, p + length);
  return 0;
}
int32_t ZOTREE_CALL s_read(int32_t, void *bytes, uint32_t length) {
  if (++script.reads == script.failReadAt) return 0;
  size_t n = std::min<size_t>(length, script.bytes.size() - script.readPos);
  if (n != 0) std::memcpy(bytes, script.bytes.data() + script.readPos, n);
  script.readPos += n;
  return int32_t(n);
}
void ZOTREE_CALL s_extra() {}

const ZoTreeStreamOps kScriptOps = {0, s_create, s_remove, s_open, s_close, s_write, s_read, s_extra};
const char *const kName = "stream";

// ---- Hand-made streams ----

struct Bytes {
  std::vector<uint8_t> b;
  Bytes &u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes &u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes &leaf(uint32_t parent, uint8_t flags, uint32_t index, uint32_t slotHint) {
    return u32(parent).u8(0).u8(flags).u32(index).u32(slotHint);
  }
  // A branch whose level groups hold the values 1, 2, 3, ... in order.
  Bytes &branch(uint32_t parent, uint8_t level, uint32_t index, const std::vector<uint32_t> &children,
                uint32_t slotHint = 0) {
    u32(parent).u8(level).u8(0).u32(index).u32(uint32_t(children.size()));
    for (uint32_t i = 0; i < 3u * level; ++i) u32(i + 1);
    u32(slotHint);
    for (uint32_t c : children) u32(c);
    return *this;
  }
  Bytes &end() { return u32(0x1234); }
};

// ---- Reading a saved stream back, independently of the library ----

struct Saved {
  uint32_t parent, index, childCount, slotHint;
  uint8_t level, flags;
  std::vector<uint32_t> groups; // leadIn, levelCount, validUpTo per level
  std::vector<uint32_t> children;
};

uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The records of a well-formed stream; fails the test when it is not one.
std::vector<Saved> parse(const std::vector<uint8_t> &b) {
  std::vector<Saved> out;
  size_t at = 0;
  while (b.size() - at != 4) {
    EXPECT_GE(b.size() - at, 14u);
    if (b.size() - at < 14) return out;
    Saved s{};
    s.parent = le32(b, at);
    s.level = b[at + 4];
    s.flags = b[at + 5];
    s.index = le32(b, at + 6);
    if (s.level == 0) {
      s.slotHint = le32(b, at + 10);
      at += 14;
    } else {
      s.childCount = le32(b, at + 10);
      size_t size = 18 + 12 * size_t(s.level) + 4 * size_t(s.childCount & 0xFFFF);
      EXPECT_LE(at + size, b.size() - 4);
      if (at + size > b.size() - 4) return out;
      for (uint32_t i = 0; i < 3u * s.level; ++i) s.groups.push_back(le32(b, at + 14 + 4 * i));
      s.slotHint = le32(b, at + 14 + 12 * size_t(s.level));
      for (uint32_t i = 0; i < (s.childCount & 0xFFFF); ++i)
        s.children.push_back(le32(b, at + 18 + 12 * size_t(s.level) + 4 * i));
      at += size;
    }
    out.push_back(s);
  }
  EXPECT_EQ(le32(b, at), 0x1234u);
  return out;
}

std::vector<uint32_t> indices_of(const std::vector<Saved> &records) {
  std::vector<uint32_t> out;
  for (const Saved &s : records) out.push_back(s.index);
  return out;
}

// ---- Trees ----

struct TreeHolder {
  ZoTree *tree = nullptr;
  TreeHolder() { EXPECT_EQ(ZoTreeNew(&tree), 0); }
  ~TreeHolder() { ZoTreeDone(tree); }
  operator ZoTree *() const { return tree; }
};

// A random outline of strict levels: a root of level 1..4, branches of 0..4
// children.
std::string random_outline(std::mt19937 &rng, uint32_t level, int depthLeft) {
  std::string s(1, char('0' + level));
  if (level == 0) return s;
  int children = depthLeft > 0 ? int(rng() % 5) : 0;
  if (children == 0) return s;
  s += '(';
  for (int i = 0; i < children; ++i) {
    if (i) s += ' ';
    s += random_outline(rng, level - 1, depthLeft - 1);
  }
  return s + ')';
}

// The stream-visible fields of index's record, pinned quietly. A restored
// record must also have exactly the room its children need.
Saved record_of(ZoTree *tree, uint32_t index, bool restored = true) {
  uint8_t *r = nullptr;
  Saved s{};
  EXPECT_EQ(node_pin_quiet(tree, index, &r), 0) << index;
  if (!r) return s;
  s.parent = rec_parent(r);
  s.level = rec_level(r);
  s.flags = rec_flags(r);
  s.index = rec_index(r);
  s.slotHint = rec_slot_hint(r);
  if (rec_is_branch(r)) {
    s.childCount = br_child_count(r);
    for (uint32_t l = 0; l < s.level; ++l) {
      s.groups.push_back(br_lead_in(r, l));
      s.groups.push_back(br_level_count(r, l));
      s.groups.push_back(br_valid_up_to(r, l));
    }
    for (uint32_t i = 0; i < s.childCount; ++i) s.children.push_back(br_child(r, i));
    if (restored) {
      EXPECT_EQ(br_child_capacity(r), s.childCount) << index;
      EXPECT_EQ(br_child_offset(r), branch_child_list_offset(s.level)) << index;
    }
  }
  node_release(tree, index);
  return s;
}

void expect_same(const Saved &a, const Saved &b) {
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.parent, b.parent) << a.index;
  EXPECT_EQ(a.level, b.level) << a.index;
  EXPECT_EQ(a.flags, b.flags) << a.index;
  EXPECT_EQ(a.slotHint, b.slotHint) << a.index;
  EXPECT_EQ(a.childCount, b.childCount) << a.index;
  EXPECT_EQ(a.groups, b.groups) << a.index;
  EXPECT_EQ(a.children, b.children) << a.index;
}

bool has_record(ZoTree *tree, uint32_t index) {
  uint8_t *r = nullptr;
  if (node_pin_quiet(tree, index, &r) != 0) return false;
  node_release(tree, index);
  return true;
}

class Persist : public ::testing::Test {
protected:
  void SetUp() override { script = Script(); }
  int32_t save(ZoTree *tree, uint32_t node, uint32_t depth) {
    return ZoTreeSaveBranch(tree, node, depth, kName, &kScriptOps);
  }
  int32_t restore(ZoTree *tree) { return ZoTreeRestoreBranch(tree, kName, &kScriptOps); }
  int32_t restore(ZoTree *tree, const Bytes &stream) {
    script.bytes = stream.b;
    return restore(tree);
  }
};

// ---- The stream's bytes ----

// Root 1 (level 2) holds branch 2 (pages 3, 4) and an empty branch 5.
TEST_F(Persist, ExactBytesOfASmallTree) {
  TreeHolder t;
  build_tree(t, "2(1(0 0) 1)");
  // A record is written before its children are refreshed, so its marks are
  // those it had then; a first save raises every mark, and the second writes
  // the tree exactly as it stands.
  ASSERT_EQ(save(t, 1, 0), 0);
  script = Script();
  ASSERT_EQ(save(t, 1, 0), 0);
  std::vector<uint8_t> expected = Bytes()
                                      // root: parent 0, level 2, flags 0, index 1, 2 children; level 0
                                      // group (leadIn, levelCount, validUpTo), level 1 group, slotHint
                                      .u32(0)
                                      .u8(2)
                                      .u8(0)
                                      .u32(1)
                                      .u32(2)
                                      .u32(0)
                                      .u32(2)
                                      .u32(2)
                                      .u32(0)
                                      .u32(2)
                                      .u32(2)
                                      .u32(0)
                                      .u32(2)
                                      .u32(5)
                                      // branch 2: level 1, one group, slotHint 0, children 3 and 4
                                      .u32(1)
                                      .u8(1)
                                      .u8(0)
                                      .u32(2)
                                      .u32(2)
                                      .u32(0)
                                      .u32(2)
                                      .u32(2)
                                      .u32(0)
                                      .u32(3)
                                      .u32(4)
                                      .leaf(2, 0, 3, 0)
                                      .leaf(2, 0, 4, 1)
                                      // branch 5: no children, so no child-list bytes; 2 pages before it
                                      .u32(1)
                                      .u8(1)
                                      .u8(0)
                                      .u32(5)
                                      .u32(0)
                                      .u32(2)
                                      .u32(0)
                                      .u32(0)
                                      .u32(1)
                                      .end()
                                      .b;
  EXPECT_EQ(script.bytes, expected);
  // No buffering: 3 writes per branch with children, 2 without, 1 per page.
  EXPECT_EQ(script.writeLengths, (std::vector<uint32_t>{10, 32, 8, 10, 20, 8, 14, 14, 10, 20, 4}));
  EXPECT_EQ(script.closes, 1);
  EXPECT_EQ(script.removes, 0);
}

// Every saved slotHint and leadIn is current, even after edits left the
// cached values stale.
TEST_F(Persist, PositionsAreRefreshedBeforeEachRecord) {
  TreeHolder t;
  std::vector<uint32_t> nodes = build_tree(t, "2(1(0 0 0) 1(0 0) 1(0))");
  ASSERT_EQ(save(t, 1, 0), 0);
  std::vector<Saved> records = parse(script.bytes);
  ASSERT_EQ(records.size(), nodes.size());
  std::map<uint32_t, Saved> byIndex;
  for (const Saved &s : records) byIndex[s.index] = s;
  for (const Saved &s : records) {
    uint32_t pagesBefore = 0;
    for (size_t slot = 0; slot < s.children.size(); ++slot) {
      const Saved &child = byIndex[s.children[slot]];
      EXPECT_EQ(child.slotHint, slot) << child.index;
      if (child.level == 1) {
        EXPECT_EQ(child.groups[0], pagesBefore) << child.index; // leadIn of pages
        pagesBefore += child.groups[1];
      }
    }
  }
  EXPECT_TREE_OK(t);
}

// ---- Round trips ----

TEST_F(Persist, RandomTreesRoundTripRecordByRecord) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 40; ++round) {
    std::string outline = random_outline(rng, 1 + rng() % 4, 5);
    TreeHolder original;
    std::vector<uint32_t> nodes = build_tree(original, outline.c_str());
    // The first save raises the marks; the second writes the records as
    // they stand, so every field can be compared.
    ASSERT_EQ(save(original, 1, 0), 0) << outline;
    ASSERT_EQ(save(original, 1, 0), 0) << outline;
    std::vector<uint8_t> first = script.bytes;

    TreeHolder copy;
    ASSERT_EQ(restore(copy), 0) << outline;
    EXPECT_EQ(indices_of(parse(first)), nodes) << outline;
    for (uint32_t index : nodes) expect_same(record_of(original, index, false), record_of(copy, index));
    EXPECT_EQ(shape(copy), shape(original)) << outline;
    EXPECT_EQ(check_tree(copy), "") << outline;
    // nextIndex lies above every restored index.
    EXPECT_GT(copy.tree->nextIndex, nodes.back()) << outline;

    // Saving the copy gives the same bytes again.
    ASSERT_EQ(save(copy, 1, 0), 0);
    EXPECT_EQ(script.bytes, first) << outline;
  }
}

TEST_F(Persist, BuiltInFileStreamsThroughATempPath) {
  const char *env = std::getenv("WVTREEN_TEST_TMP");
  std::filesystem::path dir =
      env && *env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
  std::string path = (dir / "persist_test_stream.bin").string();
  TreeHolder original;
  build_tree(original, "3(2(1(0 0) 1) 2(1(0)))");
  ASSERT_EQ(save(original, 1, 0), 0); // raises the marks, see above
  ASSERT_EQ(ZoTreeSaveBranch(original, 1, 0, path.c_str(), nullptr), 0);
  ASSERT_EQ(save(original, 1, 0), 0);
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  file.close(); // an open file cannot be removed on Windows
  EXPECT_EQ(onDisk, script.bytes);

  TreeHolder copy;
  ASSERT_EQ(ZoTreeRestoreBranch(copy, path.c_str(), nullptr), 0);
  EXPECT_EQ(shape(copy), shape(original));
  EXPECT_TREE_OK(copy);

  // A failed save leaves no file behind.
  EXPECT_EQ(ZoTreeSaveBranch(original, 99, 0, path.c_str(), nullptr), ZOTREE_E_PARAM);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(ZoTreeRestoreBranch(copy, path.c_str(), nullptr), ZOTREE_E_NOTFOUND);
}

// ---- Depth cuts ----

TEST_F(Persist, DepthCutsSaveTheLevelsAsked) {
  TreeHolder t;
  // 1(3) 2(2) 3(1) 4 5 6(1) 7 8(2) 9(1) 10
  std::vector<uint32_t> n = build_tree(t, "3(2(1(0 0) 1(0)) 2(1(0)))");
  ASSERT_EQ(n.size(), 10u);
  struct Case {
    uint32_t start, depth;
    std::vector<uint32_t> saved;
  } cases[] = {
      {1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {1, 1, {1}},
      {1, 2, {1, 2, 8}},
      {1, 3, {1, 2, 3, 6, 8, 9}},
      {1, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {1, 99, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {2, 2, {2, 3, 6}},
      {2, 0, {2, 3, 4, 5, 6, 7}},
      // the last child of its parent: its sub-tree and nothing after it
      {8, 0, {8, 9, 10}},
      {6, 0, {6, 7}},
      // a page, whatever the depth
      {4, 0, {4}},
      {4, 1, {4}},
      {4, 7, {4}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(save(t, c.start, c.depth), 0) << c.start << " depth " << c.depth;
    std::vector<Saved> records = parse(script.bytes);
    EXPECT_EQ(indices_of(records), c.saved) << c.start << " depth " << c.depth;
    // Nodes of the lowest saved level keep their child lists.
    for (const Saved &s : records) {
      if (s.index == 2) {
        EXPECT_EQ(s.children, (std::vector<uint32_t>{3, 6}));
      }
    }
  }
}

// ---- Stream failures ----

TEST_F(Persist, CreateFailureCallsNothingElse) {
  TreeHolder t;
  build_tree(t, "1(0 0)");
  script.createResult = -1234;
  EXPECT_EQ(save(t, 1, 0), -1234);
  EXPECT_EQ(script.writes, 0);
  EXPECT_EQ(script.closes, 0);
  EXPECT_EQ(script.removes, 0);
}

TEST_F(Persist, EveryFailingWriteClosesAndRemovesTheStream) {
  TreeHolder t;
  build_tree(t, "2(1(0 0) 1)");
  ASSERT_EQ(save(t, 1, 0), 0);
  int total = script.writes;
  ASSERT_EQ(total, 11);
  for (int n = 1; n <= total; ++n) {
    script = Script();
    script.failWriteAt = n;
    EXPECT_EQ(save(t, 1, 0), -77) << n;
    EXPECT_EQ(script.writes, n) << "a failing write ends the save at once";
    EXPECT_EQ(script.closes, 1) << n;
    EXPECT_EQ(script.removes, 1) << n;
    EXPECT_TRUE(script.bytes.empty()) << n;
  }
}

TEST_F(Persist, FailingCloseAfterACompleteSaveKeepsTheStream) {
  TreeHolder t;
  build_tree(t, "1(0)");
  script.closeResult = -55;
  EXPECT_EQ(save(t, 1, 0), -55);
  EXPECT_EQ(script.removes, 0);
  EXPECT_EQ(parse(script.bytes).size(), 2u);
}

TEST_F(Persist, SaveOfANodeWithoutARecordRemovesTheStream) {
  TreeHolder t;
  build_tree(t, "1(0)");
  EXPECT_EQ(save(t, 99, 0), ZOTREE_E_PARAM);
  EXPECT_EQ(script.creates, 1);
  EXPECT_EQ(script.closes, 1);
  EXPECT_EQ(script.removes, 1);
}

TEST_F(Persist, OpenFailureIsReturnedAsItStands) {
  TreeHolder t;
  script.openResult = -9;
  EXPECT_EQ(restore(t), -9);
  EXPECT_EQ(script.closes, 0);
  EXPECT_EQ(script.reads, 0);
}

// A read that fails anywhere gives ZOTREE_E_EOF: records before it stay, the
// record in progress is marked freed, the stream is closed, nothing removed.
TEST_F(Persist, EveryFailingReadKeepsEarlierRecords) {
  Bytes stream = Bytes().branch(0, 1, 1, {2, 3}).leaf(1, 0, 2, 0).leaf(1, 0, 3, 1).end();
  // reads: header, count, groups, children | header, slot | header, slot | end
  struct Case {
    int failAt;
    std::vector<uint32_t> kept;
    uint32_t inProgress; // 0: the failure falls between records
  } cases[] = {
      {1, {}, 0},  {2, {}, 0},     {3, {}, 1},     {4, {}, 1},        {5, {1}, 0},
      {6, {1}, 2}, {7, {1, 2}, 0}, {8, {1, 2}, 3}, {9, {1, 2, 3}, 0},
  };
  for (const Case &c : cases) {
    TreeHolder t;
    script = Script();
    script.failReadAt = c.failAt;
    EXPECT_EQ(restore(t, stream), ZOTREE_E_EOF) << c.failAt;
    EXPECT_EQ(script.closes, 1) << c.failAt;
    EXPECT_EQ(script.removes, 0) << c.failAt;
    for (uint32_t index : c.kept) {
      EXPECT_TRUE(has_record(t, index)) << c.failAt;
      EXPECT_FALSE(is_detached(t, index)) << c.failAt;
    }
    if (c.inProgress) {
      EXPECT_TRUE(is_detached(t, c.inProgress)) << c.failAt;
    }
  }
}

TEST_F(Persist, FailingCloseAfterACompleteRestoreKeepsEveryRecord) {
  TreeHolder t;
  script.closeResult = -31;
  EXPECT_EQ(restore(t, Bytes().branch(0, 1, 1, {2}).leaf(1, 0, 2, 0).end()), -31);
  EXPECT_EQ(shape(t), "1(2)");
}

// ---- Malformed streams ----

TEST_F(Persist, StreamsThatEndBadly) {
  struct Case {
    const char *what;
    Bytes stream;
    int32_t status;
    std::vector<uint32_t> restored;
  } cases[] = {
      {"only the end mark", Bytes().end(), 0, {}},
      {"empty", Bytes(), ZOTREE_E_EOF, {}},
      {"no end mark", Bytes().leaf(0, 0, 5, 0), ZOTREE_E_EOF, {5}},
      {"a part of the end mark", Bytes().leaf(0, 0, 5, 0).u8(0x34).u8(0x12), ZOTREE_E_EOF, {5}},
      {"bytes after the end mark", Bytes().leaf(0, 0, 5, 0).end().u8(0), ZOTREE_E_EOF, {5}},
      {"a second end mark", Bytes().end().end(), ZOTREE_E_EOF, {}},
      {"ends inside a header", Bytes().u32(7).u8(0), ZOTREE_E_EOF, {}},
      {"ends inside a page", Bytes().u32(0).u8(0).u8(0).u32(6).u8(1), ZOTREE_E_EOF, {}},
      // A parent index of 0x1234 reads as a record, not as the end mark.
      {"parent 0x1234", Bytes().leaf(0x1234, 0, 6, 0).end(), 0, {6}},
  };
  for (const Case &c : cases) {
    TreeHolder t;
    script = Script();
    EXPECT_EQ(restore(t, c.stream), c.status) << c.what;
    for (uint32_t index : c.restored) EXPECT_TRUE(has_record(t, index)) << c.what;
    EXPECT_EQ(script.closes, 1) << c.what;
  }
}

// ---- Restore limits ----

TEST_F(Persist, RecordsWhoseIndexWouldWrapTheCountersAreRefused) {
  struct Case {
    uint32_t index;
    int32_t status;
  } cases[] = {
      {0, ZOTREE_E_PARAM},
      {0xFFFFFFFFu - 25, 0},
      {0xFFFFFFFFu - 24, ZOTREE_E_PARAM},
      {0xFFFFFFFFu, ZOTREE_E_PARAM},
  };
  for (const Case &c : cases) {
    TreeHolder t;
    script = Script();
    EXPECT_EQ(restore(t, Bytes().leaf(0, 0, 3, 0).leaf(0, 0, c.index, 0).end()), c.status) << c.index;
    EXPECT_EQ(script.closes, 1);
    EXPECT_TRUE(has_record(t, 3)) << "earlier records stay";
    if (c.status != 0) {
      EXPECT_EQ(t.tree->nextIndex, 4u) << c.index;
      uintptr_t highWater = 0;
      ZoTreeGet(t, ZOTREE_ATTR_HIGH_WATER, &highWater);
      EXPECT_EQ(highWater, 28u) << c.index;
    } else {
      EXPECT_EQ(t.tree->nextIndex, c.index + 1);
    }
  }
}

// Child counts are taken modulo 65,536 for the capacity, the count and the
// bytes read alike.
TEST_F(Persist, ChildCountsAreTakenModulo65536) {
  TreeHolder t;
  Bytes stream;
  stream.u32(0).u8(1).u8(0).u32(1).u32(0x10002);
  for (int i = 0; i < 4; ++i) stream.u32(0);
  stream.u32(2).u32(3).leaf(1, 0, 2, 0).leaf(1, 0, 3, 1).end();
  ASSERT_EQ(restore(t, stream), 0);
  Saved root = record_of(t, 1);
  EXPECT_EQ(root.childCount, 2u);
  EXPECT_EQ(root.children, (std::vector<uint32_t>{2, 3}));

  // A count of 0xFFFFFFFF asks for 65,535 entries, which the stream lacks.
  TreeHolder u;
  Bytes huge;
  huge.u32(0).u8(1).u8(0).u32(1).u32(0xFFFFFFFF);
  for (int i = 0; i < 4; ++i) huge.u32(0);
  huge.u32(2).end();
  EXPECT_EQ(restore(u, huge), ZOTREE_E_EOF);
  EXPECT_TRUE(is_detached(u, 1));
}

TEST_F(Persist, ALevel255BranchRestoresAndSavesBack) {
  TreeHolder t;
  Bytes stream = Bytes().branch(0, 255, 1, {}, 7).end();
  ASSERT_EQ(restore(t, stream), 0);
  EXPECT_EQ(record_of(t, 1).level, 255);
  ASSERT_EQ(save(t, 1, 1), 0);
  EXPECT_EQ(script.bytes, stream.b);
}

// ---- Indices ----

TEST_F(Persist, RestoredIndicesLeaveThePoolAndRaiseNextIndex) {
  TreeHolder t;
  uint32_t first = 0;
  ASSERT_EQ(ZoTreeNodeNew(t, 0, &first), 0);
  ASSERT_EQ(first, 2u); // the pool now holds 3 to 7
  ASSERT_EQ(restore(t, Bytes().leaf(0, 0, 4, 0).leaf(0, 0, 6, 0).end()), 0);
  std::vector<uint32_t> drawn;
  for (int i = 0; i < 5; ++i) {
    uint32_t index = 0;
    ASSERT_EQ(ZoTreeNodeNew(t, 0, &index), 0);
    drawn.push_back(index);
  }
  EXPECT_EQ(drawn, (std::vector<uint32_t>{3, 5, 7, 8, 9}));

  ASSERT_EQ(restore(t, Bytes().leaf(0, 0, 100, 0).end()), 0);
  EXPECT_EQ(t.tree->nextIndex, 101u);
}

// ---- Arguments ----

TEST_F(Persist, NullArguments) {
  TreeHolder t;
  EXPECT_EQ(ZoTreeSaveBranch(nullptr, 1, 0, kName, &kScriptOps), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeRestoreBranch(nullptr, kName, &kScriptOps), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeSaveBranch(t, 1, 0, nullptr, nullptr), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeRestoreBranch(t, nullptr, nullptr), ZOTREE_E_PARAM);
  EXPECT_EQ(script.creates + script.opens, 0);
  // With the caller's table the name is the caller's business.
  script.bytes = Bytes().end().b;
  EXPECT_EQ(ZoTreeRestoreBranch(t, nullptr, &kScriptOps), 0);
}

} // namespace
