// In-process sweeps over damaged streams, and the rules of check on small
// hand-made streams.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "check.h"
#include "common.h"
#include "display.h"
#include "outline.h"
#include "stream.h"
#include "tool.h"
#include "verbs.h"

namespace wvtree {
namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

Bytes leaf(uint32_t parent, uint32_t index, uint32_t slot, uint8_t flags = 0) {
  Bytes b;
  put32(b, parent);
  b.push_back(0);
  b.push_back(flags);
  put32(b, index);
  put32(b, slot);
  return b;
}

// A branch whose level groups are given as {leadIn, levelCount, validUpTo}.
Bytes branch(uint32_t parent, uint8_t level, uint32_t index, std::vector<LevelGroup> groups, uint32_t slot,
             std::vector<uint32_t> children) {
  Bytes b;
  put32(b, parent);
  b.push_back(level);
  b.push_back(0);
  put32(b, index);
  put32(b, uint32_t(children.size()));
  for (const LevelGroup &g : groups) {
    put32(b, g.leadIn);
    put32(b, g.levelCount);
    put32(b, g.validUpTo);
  }
  put32(b, slot);
  for (uint32_t c : children) put32(b, c);
  return b;
}

Bytes stream_of(std::vector<Bytes> records) {
  Bytes b;
  for (const Bytes &r : records) b.insert(b.end(), r.begin(), r.end());
  put32(b, kEndMark);
  return b;
}

uint32_t get32(const Bytes &b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Whether bytes are whole records and then the end mark, worked out here
// from the record sizes (14 bytes a page, 18 + 12 L + 4 K a branch) rather
// than by the tool's decoder: what dump's verdict must be.
bool whole_records(const Bytes &b) {
  size_t at = 0;
  while (b.size() - at != 4 || get32(b, at) != 0x1234) {
    if (b.size() - at < 10) return false;
    uint32_t level = b[at + 4];
    if (level != 0 && b.size() - at < 14) return false;
    size_t size = level == 0 ? 14 : 18 + 12 * level + 4 * (get32(b, at + 10) & 0xFFFF);
    if (b.size() - at < size) return false;
    at += size;
  }
  return true;
}

// The offsets of the sample stream where any change must be a fault: every
// record's level and index, every parent field but the top record's (a
// saved branch may name any parent), and every child entry.
std::vector<bool> must_catch(const Bytes &b) {
  std::vector<bool> caught(b.size(), false);
  auto mark = [&](size_t from, size_t n) {
    for (size_t i = from; i < from + n; ++i) caught[i] = true;
  };
  for (size_t at = 0; b.size() - at > 4;) {
    uint32_t level = b[at + 4];
    if (at != 0) mark(at, 4);
    mark(at + 4, 1);
    mark(at + 6, 4);
    uint32_t children = level == 0 ? 0 : get32(b, at + 10);
    size_t list = at + 18 + 12 * level;
    mark(list, 4 * children);
    at = level == 0 ? at + 14 : list + 4 * children;
  }
  return caught;
}

std::vector<Fault> faults_of(const Bytes &bytes) { return check_stream(decode_stream(bytes)); }

std::string joined(const std::vector<Fault> &faults) {
  std::string text;
  for (const Fault &f : faults) text += f.message + "\n";
  return text;
}

// The sample notebook, built and saved by the library.
Bytes sample_stream(Titles *titlesOut = nullptr, Outline *outlineOut = nullptr) {
  Outline outline;
  std::vector<OutlineError> errors;
  EXPECT_TRUE(parse_outline(kSampleOutline, "sample", outline, errors));
  Bytes bytes;
  Titles titles;
  EXPECT_EQ(build_stream(outline, bytes, titles), 0);
  if (titlesOut) *titlesOut = titles;
  if (outlineOut) *outlineOut = outline;
  return bytes;
}

// Shows bytes as `show` would, after the same checks; the exit status.
int show_bytes(const Bytes &bytes) {
  Stream stream;
  stream.path = "memory";
  stream.bytes = bytes;
  std::ostringstream out, err;
  if (int status = decode_loaded(stream, err)) return status;
  if (int status = restore_loaded(stream, err)) return status;
  ViewOptions options;
  View view;
  if (int status = make_view(stream, options, view, err)) return status;
  int status = show_rows(stream, options, view, out, err);
  EXPECT_EQ(err.str(), "");
  return status;
}

// ---- The rules of check ----

struct RuleCase {
  const char *name;
  Bytes stream;
  const char *fault; // a part of the expected fault, or null for a sound stream
};

TEST(CheckRules, EachRuleNamesItsFault) {
  // Root 1 of level 2 holding branch 2 with pages 3 and 4: the sound base.
  auto root = [](std::vector<uint32_t> children, uint32_t pages = 2, uint32_t mark = 1) {
    return branch(0, 2, 1, {{0, pages, 0}, {0, uint32_t(children.size()), mark}}, 0, children);
  };
  auto mid = [](std::vector<uint32_t> children, uint32_t mark = 2) {
    return branch(1, 1, 2, {{0, uint32_t(children.size()), mark}}, 0, children);
  };
  const RuleCase cases[] = {
      {"sound", stream_of({root({2}), mid({3, 4}), leaf(2, 3, 0), leaf(2, 4, 1)}), nullptr},
      {"stale slot above the mark is not claimed",
       stream_of({root({2}), mid({3, 4}, 1), leaf(2, 3, 0), leaf(2, 4, 7)}), nullptr},
      {"stale slot below the mark", stream_of({root({2}), mid({3, 4}), leaf(2, 3, 0), leaf(2, 4, 7)}),
       "node 4 caches slot 7 but stands at slot 1 of node 2"},
      {"index 0", stream_of({root({2}), mid({3, 0}), leaf(2, 3, 0), leaf(2, 0, 1)}), "node index 0"},
      {"second record", stream_of({root({2}), mid({3, 4}), leaf(2, 3, 0), leaf(2, 4, 1), leaf(2, 4, 1)}),
       "node 4 has a second record"},
      {"detached inside", stream_of({root({2}), mid({3, 4}), leaf(2, 3, 0), leaf(2, 4, 1, kDetached)}),
       "node 4 has its detached flag set"},
      {"level skipped", stream_of({root({3}), leaf(1, 3, 0)}), "node 3 has level 0 but stands in the child list"},
      {"wrong parent", stream_of({root({2}), mid({3, 4}), leaf(2, 3, 0), leaf(1, 4, 1)}),
       "node 4 is listed by node 2 but names node 1"},
      {"listed twice", stream_of({root({2}), mid({3, 3}), leaf(2, 3, 0)}), "node 3 is listed twice"},
      {"absent child above the lowest level", stream_of({root({2}), mid({3, 9}), leaf(2, 3, 0)}),
       "node 2 lists node 9, which is not in the stream"},
      {"unheld record", stream_of({root({2}), mid({3}), leaf(2, 3, 0), leaf(2, 4, 1)}),
       "node 4 names node 2 as its parent, whose child list does not hold it"},
      {"parent outside", stream_of({root({2}), mid({3}), leaf(2, 3, 0), leaf(8, 4, 1)}),
       "node 4 names node 8 as its parent, which is not in the stream"},
      {"out of pre-order", stream_of({root({2}), mid({3, 4}), leaf(2, 4, 1), leaf(2, 3, 0)}),
       "node 4 is out of pre-order: node 3 should come here"},
      {"count", stream_of({root({2}, 5), mid({3, 4}), leaf(2, 3, 0), leaf(2, 4, 1)}),
       "node 1 counts 5 descendants of level 0 but has 2"},
      {"lead-in below the mark",
       stream_of({branch(0, 2, 1, {{0, 3, 2}, {0, 2, 2}}, 0, {2, 5}),
                  branch(1, 1, 2, {{0, 2, 2}}, 0, {3, 4}), leaf(2, 3, 0), leaf(2, 4, 1),
                  branch(1, 1, 5, {{1, 1, 1}}, 1, {6}), leaf(5, 6, 0)}),
       "node 5 caches a level-0 lead-in of 1 but 2 such nodes come before it"},
      {"depth-limited save", stream_of({root({2}), branch(1, 1, 2, {{0, 2, 0}}, 0, {3, 4})}), nullptr},
      {"child list too long", stream_of({root({2}), [] {
                                           Bytes b = branch(1, 1, 2, {{0, 0, 0}}, 0, {});
                                           b[10] = 0x00, b[11] = 0x00, b[12] = 0x01; // 65536: no entries
                                           return b;
                                         }()}),
       "claims 65536 children"},
  };
  for (const RuleCase &c : cases) {
    std::vector<Fault> faults = faults_of(c.stream);
    if (!c.fault) {
      EXPECT_TRUE(faults.empty()) << c.name << ":\n" << joined(faults);
    } else {
      EXPECT_NE(joined(faults).find(c.fault), std::string::npos) << c.name << ":\n" << joined(faults);
    }
  }
}

TEST(CheckRules, CyclesAreNamedAndEnd) {
  // 1 lists 2, 2 lists 3, 3 lists 2 again.
  Bytes lists = stream_of({branch(0, 2, 1, {{0, 0, 0}, {0, 1, 0}}, 0, {2}),
                           branch(1, 1, 2, {{0, 1, 0}}, 0, {3}), branch(2, 1, 3, {{0, 1, 0}}, 0, {2})});
  EXPECT_NE(joined(faults_of(lists)).find("child lists form a cycle: node 2 -> node 3 -> node 2"),
            std::string::npos)
      << joined(faults_of(lists));
  // The top names its own child as parent.
  Bytes parents = stream_of({branch(2, 1, 1, {{0, 1, 1}}, 0, {2}), leaf(1, 2, 0)});
  std::string text = joined(faults_of(parents));
  EXPECT_NE(text.find("parent indices form a cycle"), std::string::npos) << text;
  // A record that lists itself.
  Bytes self = stream_of({branch(0, 1, 1, {{0, 1, 0}}, 0, {1})});
  EXPECT_NE(joined(faults_of(self)).find("cycle: node 1 -> node 1"), std::string::npos)
      << joined(faults_of(self));
}

// ---- The tool's own build ----

TEST(Build, StreamFollowsTheOutlineNodeForNode) {
  Titles titles;
  Outline outline;
  Bytes bytes = sample_stream(&titles, &outline);
  Decoded d = decode_stream(bytes);
  ASSERT_TRUE(d.complete) << d.fault;
  EXPECT_TRUE(check_stream(d).empty()) << joined(check_stream(d));
  ASSERT_EQ(d.records.size(), outline.items.size() + 1);
  ASSERT_EQ(titles.size(), d.records.size());
  EXPECT_EQ(d.records[0].index, 1u);
  EXPECT_EQ(d.records[0].level, outline.maxDepth + 1);
  for (size_t i = 0; i < outline.items.size(); ++i) {
    EXPECT_EQ(d.records[i + 1].level, item_level(outline, outline.items[i])) << outline.items[i].title;
    EXPECT_EQ(titles[i + 1].first, d.records[i + 1].index);
    EXPECT_EQ(titles[i + 1].second, outline.items[i].title);
  }
}

// ---- Damaged streams ----

TEST(Sweeps, EveryTruncationIsAFault) {
  Bytes bytes = sample_stream();
  std::ostringstream sink;
  ASSERT_TRUE(whole_records(bytes));
  for (size_t n = 0; n < bytes.size(); ++n) {
    Bytes cut(bytes.begin(), bytes.begin() + n);
    EXPECT_FALSE(whole_records(cut)) << n;
    EXPECT_FALSE(decode_stream(cut).complete) << n;
    EXPECT_EQ(check_bytes(cut, "cut", sink), kExitBad) << n;
    EXPECT_EQ(dump_bytes(cut, "cut", n % 2 == 0, sink), kExitBad) << n;
  }
  EXPECT_EQ(check_bytes(bytes, "whole", sink), kExitOk);
}

// Whatever one changed byte does, dump's verdict is whether the records are
// still whole, check calls faulty every change to a level, an index, a
// parent or a child entry, and a stream that check calls sound can be shown.
TEST(Sweeps, ChangedBytesAreCaughtOrHarmless) {
  Bytes bytes = sample_stream();
  std::vector<bool> caught = must_catch(bytes);
  std::ostringstream sink;
  size_t sound = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (uint8_t value :
         {uint8_t(bytes[at] ^ 0x01), uint8_t(bytes[at] ^ 0x80), uint8_t(0x00), uint8_t(0xFF)}) {
      if (value == bytes[at]) continue;
      Bytes changed = bytes;
      changed[at] = value;
      SCOPED_TRACE("offset " + std::to_string(at) + " value " + std::to_string(value));
      int checked = check_bytes(changed, "changed", sink);
      int dumped = dump_bytes(changed, "changed", false, sink);
      ASSERT_EQ(dumped, whole_records(changed) ? kExitOk : kExitBad);
      if (caught[at] || dumped != kExitOk) {
        ASSERT_EQ(checked, kExitBad);
      }
      if (checked != kExitOk) continue;
      ++sound;
      EXPECT_EQ(show_bytes(changed), kExitOk) << "offset " << at << " value " << int(value);
    }
  }
  EXPECT_GT(sound, 0u); // flag bits and marks change harmlessly
}

TEST(Sweeps, RandomBytesAndSplicedRecords) {
  Bytes base = sample_stream();
  std::mt19937 random(12345);
  std::ostringstream sink;
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes;
    if (round % 2 == 0) {
      bytes.resize(random() % 300);
      for (uint8_t &b : bytes) b = uint8_t(random());
    } else {
      // A real stream with a random stretch overwritten, which keeps most
      // headers plausible.
      bytes = base;
      size_t at = random() % bytes.size(), n = 1 + random() % 16;
      for (size_t i = at; i < bytes.size() && i < at + n; ++i) bytes[i] = uint8_t(random());
    }
    int checked = check_bytes(bytes, "random", sink);
    int dumped = dump_bytes(bytes, "random", round % 3 == 0, sink);
    ASSERT_EQ(dumped, whole_records(bytes) ? kExitOk : kExitBad) << round;
    // Records that are not whole are never sound.
    if (dumped != kExitOk) {
      ASSERT_EQ(checked, kExitBad) << round;
    }
    if (checked == kExitOk) {
      EXPECT_EQ(show_bytes(bytes), kExitOk) << round;
    }
  }
}

} // namespace
} // namespace wvtree
