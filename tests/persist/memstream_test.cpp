// Memory streams: a save into memory writes the bytes a save through the
// stream table writes, for every node and depth of sound and damaged trees;
// a restore from memory answers every hostile stream (each cut, each
// corrupted byte, bytes past the end mark) as a restore through the table
// does, leaving the same records; and the memory's own failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "store/node_access.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"
#include "wvtreen_deep.h"

// The batch walks and memory streams are native only.
#if !defined(_WIN32)
namespace {

// Memory from malloc that grows on request, with a switch to refuse.
struct Grown {
  wvtreenMemoryStream stream = {};
  int32_t refusal = 0; // what grow answers; 0: it grows
  int calls = 0;
  Grown() {
    stream.grow = grow;
    stream.context = this;
  }
  ~Grown() { std::free(stream.bytes); }
  static int32_t ZOTREE_CALL grow(wvtreenMemoryStream *s, size_t needed) {
    Grown *self = static_cast<Grown *>(s->context);
    ++self->calls;
    if (self->refusal != 0) return self->refusal;
    void *bytes = std::realloc(s->bytes, needed);
    if (!bytes) return ZOTREE_E_NOMEM;
    s->bytes = static_cast<uint8_t *>(bytes);
    s->capacity = needed;
    return 0;
  }
  std::string text() const { return std::string(reinterpret_cast<char *>(stream.bytes), stream.size); }
};

// A save through the stream table: status and bytes.
std::string saved_by_table(ZoTree *tree, uint32_t node, uint32_t depth) {
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  int32_t status = ZoTreeSaveBranch(tree, node, depth, &buffer, ZoDeepStreamOps());
  std::string out =
      std::to_string(status) + ":" + std::string(reinterpret_cast<char *>(buffer.bytes), buffer.size);
  ZoDeepBufferFree(&buffer);
  return out;
}

// A save into memory after a prefix, which must stay as it was: status and
// the bytes after the prefix.
std::string saved_to_memory(ZoTree *tree, uint32_t node, uint32_t depth) {
  Grown g;
  const std::string prefix = "prefix";
  Grown::grow(&g.stream, prefix.size());
  std::memcpy(g.stream.bytes, prefix.data(), prefix.size());
  g.stream.size = prefix.size();
  int32_t status = wvtreenSaveBranchToMemory(tree, node, depth, &g.stream);
  std::string all = g.text();
  EXPECT_EQ(all.substr(0, prefix.size()), prefix);
  if (status != 0) {
    EXPECT_EQ(all.size(), prefix.size()) << "a failed save keeps nothing";
  }
  return std::to_string(status) + ":" + all.substr(prefix.size());
}

// Every record of indices 1 to last as its bytes stand, "-" for none.
std::string records(ZoTree *tree, uint32_t last) {
  std::string out;
  for (uint32_t i = 1; i <= last; ++i) {
    uint8_t *record = nullptr;
    if (node_pin_quiet(tree, i, &record) != 0) {
      out += "-|";
      continue;
    }
    out += std::string(reinterpret_cast<char *>(record), node_record_size(record)) + "|";
    node_release(tree, i);
  }
  return out;
}

const char *const kOutlines[] = {"1", "1(0 0 0)", "2(1(0 0) 1 1(0))", "3(2(1(0 0 0) 1(0)) 2 2(1(0 0) 1(0)))",
                                 "4(3(2(1(0 0)) 2(1(0 0 0))) 3(2(1(0))))"};

// Both saves on twin trees (a save refreshes positions, so each side gets
// a tree the other has not touched), for every node and depth.
void check_saves(const char *outline, bool damaged, uint32_t seed) {
  ZoTree *a = nullptr, *b = nullptr;
  ASSERT_EQ(ZoTreeNew(&a), 0);
  ASSERT_EQ(ZoTreeNew(&b), 0);
  std::vector<uint32_t> nodes = build_tree(a, outline);
  build_tree(b, outline);
  std::mt19937 rng(seed);
  for (ZoTree *t : {a, b}) wvtreenSetMessageHandler(t, nullptr, nullptr);
  if (damaged) {
    // A wrong slot hint, mark or child entry, the same on both.
    uint32_t node = nodes[rng() % nodes.size()], value = rng();
    for (ZoTree *t : {a, b}) {
      poke_record(t, node, [&](uint8_t *r) {
        if (rec_is_branch(r) && listed_children(r) != 0 && value % 3 == 0)
          br_set_child(r, value % listed_children(r), value % 2 ? 0x5555 : nodes[value % nodes.size()]);
        else if (rec_is_branch(r) && value % 3 == 1)
          br_set_valid_up_to(r, 0, 0);
        else
          rec_set_slot_hint(r, value % 5);
      });
    }
  }
  for (uint32_t node : nodes) {
    for (uint32_t depth = 0; depth <= 5; ++depth) {
      std::string viaTable = saved_by_table(a, node, depth);
      EXPECT_EQ(saved_to_memory(b, node, depth), viaTable)
          << outline << " node " << node << " depth " << depth;
    }
  }
  // And a node without a record, as the table's save answers it.
  EXPECT_EQ(saved_to_memory(b, 0x4444, 0), saved_by_table(a, 0x4444, 0));
  EXPECT_TRUE(no_pins(b));
  ZoTreeDone(a);
  ZoTreeDone(b);
}

TEST(MemoryStreams, SavesWriteTheBytesOfATableSave) {
  for (const char *outline : kOutlines) check_saves(outline, false, 1);
}

TEST(MemoryStreams, SavesOfDamagedTreesAnswerAsATableSave) {
  for (uint32_t seed = 1; seed <= 12; ++seed)
    for (const char *outline : kOutlines) check_saves(outline, true, seed);
}

// Restores of bytes through the table and from memory into fresh trees:
// the same status and the same records.
void expect_same_restore(const std::string &bytes, const std::string &what) {
  ZoTree *a = nullptr, *b = nullptr;
  ASSERT_EQ(ZoTreeNew(&a), 0);
  ASSERT_EQ(ZoTreeNew(&b), 0);
  ZoDeepBuffer borrowed = {reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.data())),
                           uint32_t(bytes.size()), 0};
  int32_t viaTable = ZoTreeRestoreBranch(a, &borrowed, ZoDeepStreamOps());
  int32_t fromMemory = wvtreenRestoreBranchFromMemory(b, bytes.data(), bytes.size());
  EXPECT_EQ(fromMemory, viaTable) << what;
  EXPECT_EQ(records(b, 40), records(a, 40)) << what;
  EXPECT_TRUE(no_pins(b));
  ZoTreeDone(a);
  ZoTreeDone(b);
}

TEST(MemoryStreams, RestoresAnswerEveryHostileStreamAsATableRestore) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  build_tree(tree, "3(2(1(0 0 0) 1(0)) 2(1 1(0 0)))");
  std::string whole = saved_by_table(tree, 1, 0).substr(2);
  ZoTreeDone(tree);
  ASSERT_GT(whole.size(), 100u);
  expect_same_restore(whole, "the whole stream");
  for (size_t cut = 0; cut < whole.size(); ++cut)
    expect_same_restore(whole.substr(0, cut), "cut at " + std::to_string(cut));
  for (size_t at = 0; at < whole.size(); ++at) {
    for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(0x12), uint8_t(whole[at] + 1)}) {
      std::string bad = whole;
      bad[at] = char(value);
      expect_same_restore(bad, "byte " + std::to_string(at) + " set to " + std::to_string(value));
    }
  }
  expect_same_restore(whole + whole, "bytes after the end mark");
  expect_same_restore(whole + std::string("\x34\x12\0\0", 4), "a second end mark");
}

// ---- The memory's own failures ----

class MemoryStreamFailures : public TreeTest {};

TEST_F(MemoryStreamFailures, RoomRunningOutKeepsNothing) {
  build_tree(tree, "2(1(0 0 0) 1(0 0))");
  // The first save raises the marks it refreshes over; from the second on
  // every save writes the same bytes.
  saved_by_table(tree, 1, 0);
  const std::string full = saved_by_table(tree, 1, 0).substr(2);
  // A fixed buffer: large enough, one byte short, none at all.
  std::vector<uint8_t> room(full.size() + 8, 0xAB);
  for (size_t capacity : {full.size(), full.size() - 1, size_t(0)}) {
    wvtreenMemoryStream fixed = {room.data(), 3, capacity + 3, nullptr, nullptr};
    int32_t status = wvtreenSaveBranchToMemory(tree, 1, 0, &fixed);
    if (capacity == full.size()) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(std::string(reinterpret_cast<char *>(room.data()) + 3, full.size()), full);
    } else {
      EXPECT_EQ(status, ZOTREE_E_NOMEM) << capacity;
      EXPECT_EQ(fixed.size, 3u);
    }
  }
  // A grow that refuses: its own status, nothing kept.
  Grown refusing;
  refusing.refusal = -77;
  EXPECT_EQ(wvtreenSaveBranchToMemory(tree, 1, 0, &refusing.stream), -77);
  EXPECT_EQ(refusing.stream.size, 0u);
  EXPECT_GE(refusing.calls, 1);
  // A grow that answers 0 but gives no room fails as having none.
  wvtreenMemoryStream lying = {nullptr, 0, 0, [](wvtreenMemoryStream *, size_t) -> int32_t { return 0; },
                               nullptr};
  EXPECT_EQ(wvtreenSaveBranchToMemory(tree, 1, 0, &lying), ZOTREE_E_NOMEM);
  // A grown save asks for about its room once.
  Grown grown;
  EXPECT_EQ(wvtreenSaveBranchToMemory(tree, 1, 0, &grown.stream), 0);
  EXPECT_EQ(grown.text(), full);
  EXPECT_EQ(grown.calls, 1);
  EXPECT_TRUE(no_pins(tree));
}

TEST_F(MemoryStreamFailures, NullAndInconsistentArguments) {
  build_tree(tree, "1(0)");
  uint8_t byte = 0;
  wvtreenMemoryStream ok = {&byte, 0, 1, nullptr, nullptr};
  wvtreenMemoryStream overfull = {&byte, 2, 1, nullptr, nullptr};
  wvtreenMemoryStream noBytes = {nullptr, 0, 8, nullptr, nullptr};
  EXPECT_EQ(wvtreenSaveBranchToMemory(nullptr, 1, 0, &ok), ZOTREE_E_PARAM);
  EXPECT_EQ(wvtreenSaveBranchToMemory(tree, 1, 0, nullptr), ZOTREE_E_PARAM);
  EXPECT_EQ(wvtreenSaveBranchToMemory(tree, 1, 0, &overfull), ZOTREE_E_PARAM);
  EXPECT_EQ(wvtreenSaveBranchToMemory(tree, 1, 0, &noBytes), ZOTREE_E_PARAM);
  EXPECT_EQ(wvtreenRestoreBranchFromMemory(nullptr, &byte, 1), ZOTREE_E_PARAM);
  EXPECT_EQ(wvtreenRestoreBranchFromMemory(tree, nullptr, 1), ZOTREE_E_PARAM);
  // No bytes at all is an empty stream, which lacks its end mark.
  EXPECT_EQ(wvtreenRestoreBranchFromMemory(tree, nullptr, 0), ZOTREE_E_EOF);
}

} // namespace
#endif
