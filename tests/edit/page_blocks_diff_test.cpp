// Page blocks against the renumbering path. Random edit-and-query sessions
// run on two trees side by side: the reference, which never keeps page
// blocks, and one whose threshold is low enough that level-1 lists cross it
// both ways. Every status and result must agree. Saved streams must agree
// byte for byte but for the validUpTo marks, every saved mark must be sound,
// and the restored trees must answer alike. What may differ: the marks, and
// a page's slot hint as stored (GetInfo's slot), which the reference renews
// only when asked for positions; the "COUNTS" text shows both and is left out.
//
// The same sessions also run both ways: the reference then keeps page
// blocks at the same threshold but has every fast form turned off, and
// nothing may differ at all: statuses, results, saved bytes with their
// marks, and the damage reports each call makes (how many, and where the
// last fired).
//
// A failure names the session's seed and the operation under way; run
//   WVTREEN_DIFF_SEED=<seed> wvtreen_tests --gtest_filter=PageBlocksDiff.<test>
// to replay that one session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "store/damage.h"
#include "store/handle.h"
#include "store/list_form.h"
#include "store/node_access.h"
#include "store/record.h"
#include "wvtreen.h"
#include "wvtreen_deep.h"
#include "wvtreen_stream.h"

namespace {

// Written to every result before a call, so that a result one tree writes
// and the other leaves alone shows as a difference.
constexpr uint32_t kUnwritten = 0xDEADBEEF;
// Bounds every walk, so that a broken step cannot loop for ever.
constexpr uint32_t kWalkLimit = 1u << 16;
// Bytes in the view's flag table; later indices have no byte.
constexpr uint32_t kViewBytes = 4096;
#if defined(_WIN32)
// A node the tree does not hold shows a message box there: such nodes are
// not probed, and sub-trees (whose parents a fresh tree lacks) not restored.
constexpr bool kSilentBadNodes = false;
#else
constexpr bool kSilentBadNodes = true;
#endif

// ---- Answers ----

// What one call gave: its status and up to four results.
struct Answer {
  int32_t status = 0;
  uint32_t value[4] = {0, 0, 0, 0};
};

bool operator==(const Answer &x, const Answer &y) {
  return x.status == y.status && std::equal(x.value, x.value + 4, y.value);
}

std::ostream &operator<<(std::ostream &out, const Answer &a) {
  out << "{status " << a.status;
  for (uint32_t v : a.value) out << ", " << v;
  return out << "}";
}

Answer answer(int32_t status, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
  Answer r;
  r.status = status;
  r.value[0] = a;
  r.value[1] = b;
  r.value[2] = c;
  r.value[3] = d;
  return r;
}

// ---- Trees ----

struct TreeDone {
  void operator()(ZoTree *tree) const { ZoTreeDone(tree); }
};
using TreeHandle = std::unique_ptr<ZoTree, TreeDone>;

// An empty tree with a root of rootLevel (0: no record yet, for a restore),
// pages moving into blocks from blocksFrom on, and (natively) silent
// bad-node messages: the queries probe indices the tree does not hold.
TreeHandle make_tree(uint32_t rootLevel, uint32_t blocksFrom, bool fast = true) {
  ZoTree *tree = nullptr;
  int32_t status = rootLevel <= 1 ? ZoTreeNew(&tree) : ZoDeepTreeNew(&tree, rootLevel);
  if (status != 0) return nullptr;
  page_blocks_set_from(tree, blocksFrom);
  fast_forms_set(tree, fast);
#if !defined(_WIN32)
  wvtreenSetMessageHandler(tree, nullptr, nullptr);
#endif
  return TreeHandle(tree);
}

// The two trees under comparison, and what the blocks tree promises.
struct Pair {
  ZoTree *ref = nullptr; // kPageBlocksNever
  ZoTree *blk = nullptr; // pages into blocks from threshold on
  uint32_t threshold = 0;
  const char *label = ""; // which pair: the edited trees or restored ones
};

// A node of a walk and its level.
struct Listed {
  uint32_t node;
  uint32_t level;
};

// The nodes of top's sub-tree in the pre-order of the library's own steps.
std::vector<Listed> walk_listed(ZoTree *tree, uint32_t top) {
  std::vector<Listed> out;
  uint32_t node = top;
  for (uint32_t n = 0; n < kWalkLimit; ++n) {
    uint8_t level = 0;
    if (ZoTreeGetLevel(tree, node, &level) != 0) break;
    out.push_back({node, level});
    if (ZoTreeNextEx(tree, top, node, &node) != 0) break;
  }
  return out;
}

// ---- Saved streams ----

// One record of a saved stream, as its bytes give it.
struct SavedRecord {
  uint32_t offset = 0, size = 0;
  uint32_t parent = 0, level = 0, index = 0, slotHint = 0;
  std::vector<uint32_t> leadIn, levelCount, validUpTo, children;
};

struct SavedStream {
  std::vector<SavedRecord> records;
  std::string fault; // "" when the bytes parse as records and an end mark
};

// Reads the record at offset of bytes (size left from offset on); false
// when the bytes end inside it.
bool parse_record(const uint8_t *bytes, uint32_t left, SavedRecord *r) {
  if (left < ZOTREE_STREAM_HEADER_SIZE) return false;
  r->parent = zotree_stream_get_u32(bytes + ZOTREE_STREAM_OFFSET_PARENT);
  r->level = bytes[ZOTREE_STREAM_OFFSET_LEVEL];
  r->index = zotree_stream_get_u32(bytes + ZOTREE_STREAM_OFFSET_INDEX);
  if (r->level == 0) {
    r->size = ZOTREE_STREAM_PAGE_SIZE;
    if (left < r->size) return false;
    r->slotHint = zotree_stream_get_u32(bytes + ZOTREE_STREAM_OFFSET_PAGE_SLOT_HINT);
    return true;
  }
  if (left < ZOTREE_STREAM_BRANCH_HEADER_SIZE) return false;
  uint32_t entries =
      zotree_stream_child_entries(zotree_stream_get_u32(bytes + ZOTREE_STREAM_OFFSET_CHILD_COUNT));
  r->size = zotree_stream_record_size(uint8_t(r->level), entries);
  if (left < r->size) return false;
  for (uint32_t l = 0; l < r->level; ++l) {
    const uint8_t *group = bytes + ZOTREE_STREAM_OFFSET_GROUP(l);
    r->leadIn.push_back(zotree_stream_get_u32(group + ZOTREE_STREAM_GROUP_LEAD_IN));
    r->levelCount.push_back(zotree_stream_get_u32(group + ZOTREE_STREAM_GROUP_LEVEL_COUNT));
    r->validUpTo.push_back(zotree_stream_get_u32(group + ZOTREE_STREAM_GROUP_VALID_UP_TO));
  }
  r->slotHint = zotree_stream_get_u32(bytes + ZOTREE_STREAM_OFFSET_BRANCH_SLOT_HINT(r->level));
  for (uint32_t i = 0; i < entries; ++i)
    r->children.push_back(zotree_stream_get_u32(bytes + ZOTREE_STREAM_OFFSET_CHILDREN(r->level) + 4 * i));
  return true;
}

SavedStream parse_stream(const ZoDeepBuffer &buffer) {
  SavedStream s;
  uint32_t at = 0;
  for (;;) {
    uint32_t left = buffer.size - at;
    if (left == ZOTREE_STREAM_END_MARK_SIZE &&
        zotree_stream_get_u32(buffer.bytes + at) == ZOTREE_STREAM_END_MARK)
      return s;
    SavedRecord r;
    r.offset = at;
    if (!parse_record(buffer.bytes + at, left, &r)) {
      s.fault = "stream ends inside the record at byte " + std::to_string(at);
      return s;
    }
    at += r.size;
    s.records.push_back(std::move(r));
  }
}

// The field of record r that holds byte offset (relative to the record).
std::string field_name(const SavedRecord &r, uint32_t offset) {
  if (offset < ZOTREE_STREAM_OFFSET_LEVEL) return "parent";
  if (offset == ZOTREE_STREAM_OFFSET_LEVEL) return "level";
  if (offset == ZOTREE_STREAM_OFFSET_FLAGS) return "flags";
  if (offset < ZOTREE_STREAM_HEADER_SIZE) return "index";
  if (r.level == 0) return "slotHint";
  if (offset < ZOTREE_STREAM_BRANCH_HEADER_SIZE) return "childCount";
  if (offset < ZOTREE_STREAM_OFFSET_BRANCH_SLOT_HINT(r.level)) {
    uint32_t l = (offset - ZOTREE_STREAM_OFFSET_GROUP(0)) / ZOTREE_STREAM_GROUP_SIZE;
    uint32_t field = (offset - ZOTREE_STREAM_OFFSET_GROUP(0)) % ZOTREE_STREAM_GROUP_SIZE;
    const char *names[] = {"leadIn", "levelCount", "validUpTo"};
    return std::string(names[field / 4]) + "[" + std::to_string(l) + "]";
  }
  if (offset < ZOTREE_STREAM_OFFSET_CHILDREN(r.level)) return "slotHint";
  return "child entry " + std::to_string((offset - ZOTREE_STREAM_OFFSET_CHILDREN(r.level)) / 4);
}

// Where byte offset of stream s lies: its record and field.
std::string locate(const SavedStream &s, uint32_t offset) {
  for (size_t k = 0; k < s.records.size(); ++k) {
    const SavedRecord &r = s.records[k];
    if (offset >= r.offset && offset < r.offset + r.size)
      return "record " + std::to_string(k) + " (node " + std::to_string(r.index) + ", level " +
             std::to_string(r.level) + ") " + field_name(r, offset - r.offset);
  }
  return "the end mark";
}

// The stream's bytes with every validUpTo mark set to 0.
std::vector<uint8_t> without_marks(const ZoDeepBuffer &buffer, const SavedStream &s) {
  std::vector<uint8_t> bytes(buffer.bytes, buffer.bytes + buffer.size);
  for (const SavedRecord &r : s.records) {
    for (uint32_t l = 0; l < r.level; ++l)
      zotree_stream_put_u32(
          bytes.data() + r.offset + ZOTREE_STREAM_OFFSET_GROUP(l) + ZOTREE_STREAM_GROUP_VALID_UP_TO, 0);
  }
  return bytes;
}

// "" when every saved mark is sound: below the mark of level l of a branch
// of level L, each child the stream holds has its slot as slotHint (l =
// L-1) or, below that, the sum of its earlier peers' level-l counts as its
// leadIn. Else the first unsound mark. Children the save cut off are not
// in the stream and are not judged.
std::string unsound_marks(const SavedStream &s) {
  std::vector<std::pair<uint32_t, size_t>> byIndex;
  for (size_t k = 0; k < s.records.size(); ++k) byIndex.push_back({s.records[k].index, k});
  std::sort(byIndex.begin(), byIndex.end());
  auto saved = [&](uint32_t index) -> const SavedRecord * {
    auto it = std::lower_bound(byIndex.begin(), byIndex.end(), std::make_pair(index, size_t(0)));
    return it != byIndex.end() && it->first == index ? &s.records[it->second] : nullptr;
  };
  for (const SavedRecord &r : s.records) {
    for (uint32_t l = 0; l < r.level; ++l) {
      uint64_t before = 0;
      size_t marked = std::min<size_t>(r.validUpTo[l], r.children.size());
      for (size_t i = 0; i < marked; ++i) {
        const SavedRecord *child = saved(r.children[i]);
        if (!child) break;
        std::string where = "node " + std::to_string(r.index) + " validUpTo[" + std::to_string(l) +
                            "] = " + std::to_string(r.validUpTo[l]) + ", slot " + std::to_string(i) +
                            " (node " + std::to_string(child->index) + "): ";
        if (child->level + 1 != r.level) return where + "level " + std::to_string(child->level);
        if (l == child->level) {
          if (child->slotHint != i) return where + "slotHint " + std::to_string(child->slotHint);
          continue;
        }
        if (child->leadIn[l] != uint32_t(before))
          return where + "leadIn " + std::to_string(child->leadIn[l]) + ", expected " +
                 std::to_string(uint32_t(before));
        before += child->levelCount[l];
      }
    }
  }
  return "";
}

// ---- A session ----

struct Tally {
  uint64_t sessions = 0, edits = 0, refused = 0, saves = 0, restores = 0;
  uint64_t crossedUp = 0, crossedDown = 0; // level-1 lists crossing the threshold
  uint64_t realSlots = 0;                  // pages in blocks whose info slot was checked
};

class Session {
public:
  // fastForms: the pair differs in its fast forms alone (see the top).
  Session(uint32_t rootLevel, uint32_t seed, Tally *tally, bool fastForms);
  // Runs the session; false after the first difference (already reported).
  bool run();

private:
  // ---- Comparing ----
  template <class Call, class... Args> bool same(const Pair &p, Call call, const char *name, Args... args);
  void begin(const std::string &what);
  void fail(const Pair &p, const std::string &what);
  std::string where() const;

  // ---- Queries ----
  void probe_node(const Pair &p, uint32_t top, uint32_t node, bool withText);
  void probe_info(const Pair &p, uint32_t node);
  void probe_counts(const Pair &p, uint32_t node);
  void probe_steps(const Pair &p, uint32_t top, uint32_t node);
  void probe_view(const Pair &p, uint32_t top, uint32_t node);
  void probe_text(const Pair &p, uint32_t node);
  void probe_find(const Pair &p, uint32_t branch, uint32_t level, uint32_t position);
  void find_everywhere(const Pair &p, uint32_t branch, uint32_t branchLevel);
  void range_positions(const Pair &p, uint32_t top);
  bool same_walk(const Pair &p, uint32_t top, std::vector<Listed> *nodes);
  void sweep(const Pair &p, uint32_t top);
  void random_probes();

  // ---- Edits ----
  uint32_t pick_node(bool allowRoot);
  uint32_t run_length();
  uint32_t pick_page();
  bool new_node(uint32_t level, uint32_t *node);
  void count_edit();
  void edit_add();
  void edit_insert_run();
  void edit_delete();
  void edit_move();
  void edit_extract();
  void edit_barren();
  void edit_flag();
  uint32_t next_target();
  void edit();
  void note_crossings();

  // ---- Saves ----
  bool same_streams(const ZoDeepBuffer &ref, const ZoDeepBuffer &blk);
  void save_and_compare(uint32_t node, uint32_t depth, bool restore);
  void restore_and_sweep(const ZoDeepBuffer &ref, const ZoDeepBuffer &blk, uint32_t top);

  uint32_t rootLevel_, seed_;
  bool exact_; // the pair differs in its fast forms alone: nothing may differ
  Tally *tally_;
  std::mt19937 rng_;
  uint32_t threshold_, operations_, targetPages_ = 0;
  bool longSession_ = false;
  TreeHandle ref_, blk_;
  Pair live_;
  std::string op_ = "setting up";
  uint32_t opIndex_ = 0;
  bool failed_ = false;
  Answer last_;               // the reference's answer to the last call compared
  std::vector<Listed> nodes_; // the edited trees' nodes, walked before each edit
  uint32_t pages_ = 0;
  uint32_t highestIndex_ = 1;
  std::vector<uint32_t> aboveThreshold_; // level-1 branches at or over it
  std::vector<uint8_t> viewFlags_;
  ZoTreeView view_ = {};
  uint32_t rangeHigh_ = 0;
};

Session::Session(uint32_t rootLevel, uint32_t seed, Tally *tally, bool fastForms)
    : rootLevel_(rootLevel), seed_(seed), exact_(fastForms), tally_(tally), rng_(seed) {
  threshold_ = 2 + rng_() % 39;
  operations_ = 12 + rng_() % 28;
  longSession_ = rootLevel == 1 && rng_() % 12 == 0;
  ref_ = exact_ ? make_tree(rootLevel, threshold_, false) : make_tree(rootLevel, kPageBlocksNever);
  blk_ = make_tree(rootLevel, threshold_);
  live_ = {ref_.get(), blk_.get(), threshold_, "edited trees"};
  viewFlags_.resize(kViewBytes);
  for (uint32_t k = 0; k < kViewBytes; k += 32) {
    uint32_t bits = rng_() | rng_(); // three in four expanded
    for (uint32_t b = 0; b < 32; ++b) viewFlags_[k + b] = (bits >> b & 1) ? ZOTREE_VIEW_EXPANDED : 0;
  }
  view_.nodeFlags = viewFlags_.data();
  view_.nodeFlagCount = kViewBytes;
  for (uint32_t l = 0; l < 8; ++l) view_.levelShown[l] = rng_() % 4 != 0;
  view_.pagesPerRow = uint16_t(1 + rng_() % 4);
  rangeHigh_ = rng_() % 2 ? 1000000 : 8 + rng_() % 200; // narrow ranges give steps of 0
}

// Names the operation under way in failure messages.
void Session::begin(const std::string &what) { op_ = "op " + std::to_string(opIndex_) + ": " + what; }

std::string Session::where() const {
  const char *test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::ostringstream out;
  out << "session seed " << seed_ << " (root level " << rootLevel_ << ", threshold " << threshold_
      << (exact_ ? ", the reference without fast forms" : "") << "), during " << op_
      << "\nreplay: WVTREEN_DIFF_SEED=" << seed_ << " wvtreen_tests --gtest_filter=PageBlocksDiff." << test;
  return out.str();
}

void Session::fail(const Pair &p, const std::string &what) {
  if (failed_) return;
  failed_ = true;
  ADD_FAILURE() << p.label << ": " << what << "\n" << where();
}

// Makes the same call on both trees; a difference fails the session.
template <class Call, class... Args>
bool Session::same(const Pair &p, Call call, const char *name, Args... args) {
  if (failed_) return false;
  // The damage reports of each call: how many, and where the last fired.
  auto reports = [](ZoTree *t, Call &c, Answer *out) {
    damage_reset();
    *out = c(t);
    DamageSite site = damage_last_site();
    return std::to_string(damage_count()) + " at " + (site.file ? site.file : "-") + ":" +
           std::to_string(site.line);
  };
  Answer a, b;
  std::string damageA = reports(p.ref, call, &a), damageB = reports(p.blk, call, &b);
  last_ = a;
  if (a == b && (!exact_ || damageA == damageB)) return true;
  std::ostringstream what;
  what << name << "(";
  const char *sep = "";
  ((what << sep << args, sep = ", "), ...);
  what << "): reference " << a << ", blocks " << b;
  if (exact_) what << "; damage reports: reference " << damageA << ", blocks " << damageB;
  fail(p, what.str());
  return false;
}

// ---- Queries ----

// Info of node, the slot of a page aside: the reference keeps a stale hint
// there. Where the blocks tree keeps the page's list in blocks, it must give
// the real slot.
void Session::probe_info(const Pair &p, uint32_t node) {
  auto info = [&](ZoTree *t) {
    ZoTreeNodeInfo i = {0xEE, 0xEE, kUnwritten, kUnwritten};
    int32_t status = ZoTreeGetInfo(t, &view_, node, &i, sizeof i);
    return answer(status, i.level, i.flags, i.childCount, i.level == 0 && !exact_ ? 0 : i.slot);
  };
  if (!same(p, info, "ZoTreeGetInfo [level, flags, childCount, branch slot]", node)) return;
  ZoTreeNodeInfo page = {}, parent = {};
  uint32_t up = 0, slot = 0;
  if (ZoTreeGetInfo(p.blk, nullptr, node, &page, sizeof page) != 0 || page.level != 0 ||
      (page.flags & ZOTREE_FLAG_DETACHED))
    return;
  if (ZoTreeParent(p.blk, node, &up) != 0 || ZoTreeGetInfo(p.blk, nullptr, up, &parent, sizeof parent) != 0)
    return;
  uint8_t *record = nullptr;
  bool inBlocks = false;
  if (node_pin_quiet(p.blk, up, &record) == 0) {
    inBlocks = br_in_blocks(record);
    node_release(p.blk, up);
  }
  if (!inBlocks) return;
  ++tally_->realSlots;
  if (ZoTreeNodeCount(p.blk, node, -1, &slot) == 0 && page.slot != slot)
    fail(p, "ZoTreeGetInfo(" + std::to_string(node) + ").slot " + std::to_string(page.slot) +
                " in a list of " + std::to_string(parent.childCount) + " pages kept in blocks, real slot " +
                std::to_string(slot));
}

// Counts at every level, by number and climbing, one past the root's each way.
void Session::probe_counts(const Pair &p, uint32_t node) {
  for (int32_t l = -int32_t(rootLevel_) - 1; l <= int32_t(rootLevel_) + 1; ++l) {
    auto count = [&](ZoTree *t) {
      uint32_t c = kUnwritten;
      int32_t status = ZoTreeNodeCount(t, node, l, &c);
      return answer(status, c);
    };
    if (!same(p, count, "ZoTreeNodeCount", node, l)) return;
    if (l < 0) continue;
    auto total = [&](ZoTree *t) {
      uint32_t c = kUnwritten;
      int32_t status = ZoTreeTotalCounts(t, node, l, &c);
      return answer(status, c);
    };
    if (!same(p, total, "ZoTreeTotalCounts", node, l)) return;
  }
}

using Step = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, uint32_t, uint32_t *);
using LevelStep = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, uint32_t, uint32_t, uint32_t *);
using ViewStep = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, const ZoTreeView *, uint32_t, uint32_t *);

struct NamedStep {
  Step step;
  const char *name;
};
const NamedStep kSteps[] = {
    {ZoTreeParentEx, "ZoTreeParentEx"},     {ZoTreeNextEx, "ZoTreeNextEx"},
    {ZoTreePrevEx, "ZoTreePrevEx"},         {ZoTreeNextPeerEx, "ZoTreeNextPeerEx"},
    {ZoTreePrevPeerEx, "ZoTreePrevPeerEx"}, {ZoTreeNextPageEx, "ZoTreeNextPageEx"},
    {ZoTreePrevPageEx, "ZoTreePrevPageEx"},
};

void Session::probe_steps(const Pair &p, uint32_t top, uint32_t node) {
  for (const NamedStep &s : kSteps) {
    auto step = [&](ZoTree *t) {
      uint32_t r = kUnwritten;
      int32_t status = s.step(t, top, node, &r);
      return answer(status, r);
    };
    if (!same(p, step, s.name, top, node)) return;
  }
  // The plain level steps take the node's own level on a path of their own.
  auto nextInLevel = [&](ZoTree *t) {
    uint32_t r = kUnwritten;
    int32_t status = ZoTreeNextInLevel(t, node, &r);
    return answer(status, r);
  };
  auto prevInLevel = [&](ZoTree *t) {
    uint32_t r = kUnwritten;
    int32_t status = ZoTreePrevInLevel(t, node, &r);
    return answer(status, r);
  };
  if (!same(p, nextInLevel, "ZoTreeNextInLevel", node) || !same(p, prevInLevel, "ZoTreePrevInLevel", node))
    return;
  const LevelStep levelSteps[] = {ZoTreeNextInLevelEx, ZoTreePrevInLevelEx};
  for (uint32_t l = 0; l <= rootLevel_; ++l) {
    for (LevelStep s : levelSteps) {
      auto step = [&](ZoTree *t) {
        uint32_t r = kUnwritten;
        int32_t status = s(t, top, node, l, &r);
        return answer(status, r);
      };
      if (!same(p, step, s == ZoTreeNextInLevelEx ? "ZoTreeNextInLevelEx" : "ZoTreePrevInLevelEx", top, node,
                l))
        return;
    }
  }
}

struct NamedViewStep {
  ViewStep step;
  const char *name;
};
const NamedViewStep kViewSteps[] = {
    {ZoTreeNextRowEx, "ZoTreeNextRowEx"},
    {ZoTreePrevRowEx, "ZoTreePrevRowEx"},
    {ZoTreeNextColEx, "ZoTreeNextColEx"},
    {ZoTreePrevColEx, "ZoTreePrevColEx"},
    {ZoTreeNextVisiblePeerEx, "ZoTreeNextVisiblePeerEx"},
    {ZoTreePrevVisiblePeerEx, "ZoTreePrevVisiblePeerEx"},
};

// Display rows and columns, visible peers and the range position: built on
// counts and finds.
void Session::probe_view(const Pair &p, uint32_t top, uint32_t node) {
  for (const NamedViewStep &s : kViewSteps) {
    auto step = [&](ZoTree *t) {
      uint32_t r = kUnwritten;
      int32_t status = s.step(t, top, &view_, node, &r);
      return answer(status, r);
    };
    if (!same(p, step, s.name, top, node)) return;
  }
  auto position = [&](ZoTree *t) {
    uint32_t r = kUnwritten;
    int32_t status = ZoTreePosFromNodeEx(t, top, &view_, node, 3, rangeHigh_, &r);
    return answer(status, r);
  };
  same(p, position, "ZoTreePosFromNodeEx", top, node, 3, rangeHigh_);
}

// Level tokens: finds, counts and totals of the node's line.
void Session::probe_text(const Pair &p, uint32_t node) {
  // "COUNTS" shows stored slot hints and marks: alike only both ways.
  for (const char *templ : {"@0 @02 @03 @10 @21", "COUNTS"}) {
    if (!exact_ && std::string(templ) == "COUNTS") continue;
    std::string texts[2];
    int32_t statuses[2];
    ZoTree *trees[2] = {p.ref, p.blk};
    for (int k = 0; k < 2; ++k) {
      std::vector<char> out(4096);
      statuses[k] = ZoTreeStringEx(trees[k], node, out.data(), int32_t(out.size()), templ, nullptr, nullptr);
      texts[k] = out.data();
    }
    if (statuses[0] != statuses[1] || texts[0] != texts[1])
      fail(p, "ZoTreeStringEx(" + std::to_string(node) + ", \"" + templ + "\"): reference " +
                  std::to_string(statuses[0]) + " \"" + texts[0] + "\", blocks " +
                  std::to_string(statuses[1]) + " \"" + texts[1] + "\"");
  }
}

// Every query about one node; the text, slow to expand, only when asked.
void Session::probe_node(const Pair &p, uint32_t top, uint32_t node, bool withText) {
  probe_info(p, node);
  probe_counts(p, node);
  probe_steps(p, top, node);
  probe_view(p, top, node);
  if (withText) probe_text(p, node);
}

void Session::probe_find(const Pair &p, uint32_t branch, uint32_t level, uint32_t position) {
  auto find = [&](ZoTree *t) {
    uint32_t r = kUnwritten;
    int32_t status = ZoTreeFindNode(t, branch, position, level, &r);
    return answer(status, r);
  };
  same(p, find, "ZoTreeFindNode", branch, position, level);
}

// Every position of every level below branch, one past the end, and the far end.
void Session::find_everywhere(const Pair &p, uint32_t branch, uint32_t branchLevel) {
  for (uint32_t l = 0; l <= branchLevel + 1 && !failed_; ++l) {
    uint32_t total = 0;
    if (ZoTreeTotalCounts(p.ref, branch, int32_t(l), &total) != 0) total = 1;
    for (uint32_t k = 0; k <= total && !failed_; ++k) probe_find(p, branch, l, k);
    probe_find(p, branch, l, UINT32_MAX);
  }
}

// Nodes at range positions across the whole range and a little past it.
void Session::range_positions(const Pair &p, uint32_t top) {
  const uint32_t samples = 48;
  for (uint32_t k = 0; k <= samples && !failed_; ++k) {
    uint32_t position = uint32_t(uint64_t(rangeHigh_ + 8) * k / samples);
    auto at = [&](ZoTree *t) {
      uint32_t r = kUnwritten;
      int32_t status = ZoTreeNodeFromPosEx(t, top, &view_, 3, rangeHigh_, position, &r);
      return answer(status, r);
    };
    same(p, at, "ZoTreeNodeFromPosEx", top, 3, rangeHigh_, position);
  }
}

// Both trees walk top's sub-tree alike; the reference's walk into *nodes.
bool Session::same_walk(const Pair &p, uint32_t top, std::vector<Listed> *nodes) {
  if (failed_) return false;
  *nodes = walk_listed(p.ref, top);
  std::vector<Listed> other = walk_listed(p.blk, top);
  size_t k = 0;
  while (k < nodes->size() && k < other.size() && (*nodes)[k].node == other[k].node &&
         (*nodes)[k].level == other[k].level)
    ++k;
  if (k == nodes->size() && k == other.size()) return true;
  auto show = [&](const std::vector<Listed> &w) {
    return k < w.size() ? "node " + std::to_string(w[k].node) + " of level " + std::to_string(w[k].level)
                        : std::string("the end");
  };
  fail(p, "pre-order walk from " + std::to_string(top) + " differs at step " + std::to_string(k) +
              ": reference " + show(*nodes) + ", blocks " + show(other));
  return false;
}

// Every query over every node of top's sub-tree, and every position; the
// text of every branch and of every eighth page.
void Session::sweep(const Pair &p, uint32_t top) {
  std::vector<Listed> nodes;
  if (!same_walk(p, top, &nodes)) return;
  for (size_t k = 0; k < nodes.size() && !failed_; ++k) {
    const Listed &x = nodes[k];
    probe_node(p, top, x.node, x.level != 0 || k % 8 == 0);
    if (x.level != 0) find_everywhere(p, x.node, x.level);
  }
  range_positions(p, top);
}

// A few queries between edits, on nodes of the tree and on any index.
void Session::random_probes() {
  for (int k = 0; k < 3 && !failed_; ++k) {
    uint32_t node = rng_() % 8 || !kSilentBadNodes ? pick_node(true) : 1 + rng_() % (highestIndex_ + 2);
    uint32_t top = rng_() % 4 ? 1 : pick_node(true);
    probe_node(live_, top, node, true);
  }
  for (int k = 0; k < 3 && !failed_; ++k) {
    uint32_t branch = pick_node(true), level = 0, total = 0;
    ZoTreeNodeInfo info = {};
    ZoTreeGetInfo(ref_.get(), nullptr, branch, &info, sizeof info);
    if (info.level != 0) level = rng_() % info.level;
    ZoTreeTotalCounts(ref_.get(), branch, int32_t(level), &total);
    probe_find(live_, branch, level, rng_() % (total + 2));
  }
}

// ---- Edits ----

// A node of the edited trees, the root only when allowed (or alone).
uint32_t Session::pick_node(bool allowRoot) {
  if (nodes_.size() <= 1 || (allowRoot && rng_() % 16 == 0)) return 1;
  return nodes_[1 + rng_() % (nodes_.size() - 1)].node;
}

// Runs of a few nodes mostly, and some long enough to carry a list across
// the threshold at once.
uint32_t Session::run_length() {
  if (rng_() % 2) return 1 + rng_() % 4;
  return 1 + rng_() % (threshold_ + 12);
}

// A page of the edited trees, or any node when there is none.
uint32_t Session::pick_page() {
  if (pages_ == 0) return pick_node(false);
  uint32_t k = rng_() % pages_;
  for (const Listed &x : nodes_) {
    if (x.level == 0 && k-- == 0) return x.node;
  }
  return 1;
}

// A new node of level in both trees; both must hand out the same index.
bool Session::new_node(uint32_t level, uint32_t *node) {
  auto make = [&](ZoTree *t) {
    uint32_t index = kUnwritten;
    int32_t status = ZoDeepNodeNew(t, level, &index);
    return answer(status, index);
  };
  if (!same(live_, make, "ZoDeepNodeNew", level) || last_.status != 0) return false;
  *node = last_.value[0];
  highestIndex_ = std::max(highestIndex_, *node);
  return true;
}

void Session::count_edit() {
  if (last_.status < 0) {
    ++tally_->refused;
  } else {
    ++tally_->edits;
  }
}

// One node after any node: mostly pages, some branches of every level, a
// few that must be refused (listed already, the root's level or above).
void Session::edit_add() {
  uint32_t reference = pick_node(true), node = 0, r = rng_() % 100;
  bool deep = rootLevel_ > 1 && rng_() % 4 != 0;
  begin(std::string(deep ? "deep add" : "add") + " after " + std::to_string(reference));
  if (r < 4) {
    node = pick_node(true);
  } else {
    uint32_t level = r < 8 ? rootLevel_ + (r & 1) : r < 85 || rootLevel_ == 1 ? 0 : 1 + r % (rootLevel_ - 1);
    if (!new_node(level, &node)) return;
  }
  begin(std::string(deep ? "deep add " : "add ") + std::to_string(node) + " after " +
        std::to_string(reference));
  auto add = [&](ZoTree *t) {
    uint32_t result = kUnwritten;
    int32_t status =
        deep ? ZoDeepNodeAdd(t, reference, node, &result) : ZoTreeNodeAdd(t, reference, node, &result);
    return answer(status, result);
  };
  same(live_, add, deep ? "ZoDeepNodeAdd" : "ZoTreeNodeAdd", reference, node);
  count_edit();
}

// A run of new nodes, each right after the last: pages, and in deep trees
// now and then one level-1 branch that splits the list it lands in.
void Session::edit_insert_run() {
  uint32_t position = rng_() % 3 ? pick_page() : pick_node(true), run = run_length();
  begin("insert " + std::to_string(run) + " after " + std::to_string(position));
  uint32_t split = rootLevel_ > 1 && rng_() % 4 == 0 ? rng_() % run : run;
  for (uint32_t i = 0; i < run && !failed_; ++i) {
    uint32_t node = 0, level = i == split ? 1 : 0;
    if (!new_node(level, &node)) return;
    auto insert = [&](ZoTree *t) {
      uint32_t at = position;
      int32_t status = ZoTreeInsert(t, &at, node);
      return answer(status, at);
    };
    if (!same(live_, insert, "ZoTreeInsert", position, node)) return;
    count_edit();
    if (last_.status != 0) return;
    position = last_.value[0];
  }
}

void Session::edit_delete() {
  uint32_t node = rng_() % 3 ? pick_page() : pick_node(true), count = rng_() % 16 ? run_length() : 0;
  begin("delete " + std::to_string(node) + " x" + std::to_string(count));
  auto remove = [&](ZoTree *t) { return answer(ZoTreeNodeDelete(t, node, count)); };
  same(live_, remove, "ZoTreeNodeDelete", node, count);
  count_edit();
}

// A run within its list, into another list, or under a branch of any level.
void Session::edit_move() {
  uint32_t src = rng_() % 3 ? pick_page() : pick_node(rng_() % 8 == 0), dest = pick_node(true);
  uint32_t count = rng_() % 16 ? run_length() : 0;
  begin("move " + std::to_string(src) + " x" + std::to_string(count) + " to " + std::to_string(dest));
  auto move = [&](ZoTree *t) { return answer(ZoTreeNodeMoveEx(t, dest, src, count)); };
  same(live_, move, "ZoTreeNodeMoveEx", dest, src, count);
  count_edit();
}

void Session::edit_extract() {
  uint32_t node = pick_node(true);
  begin("extract " + std::to_string(node));
  auto extract = [&](ZoTree *t) { return answer(ZoTreeNodeExtract(t, node)); };
  same(live_, extract, "ZoTreeNodeExtract", node);
  count_edit();
}

void Session::edit_barren() {
  uint32_t node = pick_node(true);
  begin("remove if barren " + std::to_string(node));
  auto barren = [&](ZoTree *t) { return answer(ZoTreeNodeDelIfBarren(t, node)); };
  same(live_, barren, "ZoTreeNodeDelIfBarren", node);
  count_edit();
}

// A record flag: saved streams carry it.
void Session::edit_flag() {
  const uint32_t masks[] = {0x10, 0x40, 0x80};
  uint32_t node = pick_node(true), mask = masks[rng_() % 3], on = rng_() % 2;
  begin("flag " + std::to_string(node) + " mask " + std::to_string(mask) + " on " + std::to_string(on));
  auto flag = [&](ZoTree *t) { return answer(ZoTreeSetFlag(t, nullptr, node, mask, on)); };
  same(live_, flag, "ZoTreeSetFlag", node, mask, on);
  count_edit();
}

// Pages the session heads for: over the threshold and under it in turns,
// so that lists go into blocks and out again; a few flat sessions grow long.
uint32_t Session::next_target() {
  bool high = opIndex_ / 8 % 2 == 0;
  if (rootLevel_ == 1) {
    if (longSession_) return 150 + rng_() % 200;
    return high ? threshold_ + rng_() % (threshold_ + 12) : rng_() % threshold_;
  }
  // Deep trees share their pages out over several lists.
  return high ? 2 * threshold_ + rng_() % (3 * threshold_ + 40) : rng_() % (threshold_ + 10);
}

// One edit, drawn by weights that grow the tree below its target and shrink
// it above.
void Session::edit() {
  struct Kind {
    void (Session::*edit)();
    uint32_t grow, shrink;
  };
  static const Kind kinds[] = {
      {&Session::edit_insert_run, 40, 10}, {&Session::edit_add, 12, 5},     {&Session::edit_move, 15, 15},
      {&Session::edit_delete, 15, 50},     {&Session::edit_extract, 8, 10}, {&Session::edit_barren, 5, 5},
      {&Session::edit_flag, 5, 5},
  };
  bool grow = pages_ < targetPages_;
  uint32_t total = 0;
  for (const Kind &k : kinds) total += grow ? k.grow : k.shrink;
  uint32_t c = rng_() % total;
  for (const Kind &k : kinds) {
    uint32_t weight = grow ? k.grow : k.shrink;
    if (c < weight) return (this->*k.edit)();
    c -= weight;
  }
}

// Counts the level-1 lists that crossed the threshold since the last walk.
void Session::note_crossings() {
  std::vector<uint32_t> above;
  for (const Listed &x : nodes_) {
    ZoTreeNodeInfo info = {};
    if (x.level == 1 && ZoTreeGetInfo(ref_.get(), nullptr, x.node, &info, sizeof info) == 0 &&
        info.childCount >= threshold_)
      above.push_back(x.node);
  }
  std::sort(above.begin(), above.end());
  for (uint32_t n : above)
    tally_->crossedUp += !std::binary_search(aboveThreshold_.begin(), aboveThreshold_.end(), n);
  for (uint32_t n : aboveThreshold_)
    tally_->crossedDown += !std::binary_search(above.begin(), above.end(), n);
  aboveThreshold_ = std::move(above);
}

// ---- Saves ----

// An in-memory stream, its bytes freed with it.
struct Stream {
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  Stream() = default;
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;
  ~Stream() { ZoDeepBufferFree(&buffer); }
};

// The two saves parse, every mark in each is sound, and their bytes are the
// same once the marks are blanked.
bool Session::same_streams(const ZoDeepBuffer &ref, const ZoDeepBuffer &blk) {
  SavedStream a = parse_stream(ref), b = parse_stream(blk);
  const char *faults[][2] = {{"reference stream: ", a.fault.c_str()}, {"blocks stream: ", b.fault.c_str()}};
  std::string unsound[2] = {a.fault.empty() ? unsound_marks(a) : "", b.fault.empty() ? unsound_marks(b) : ""};
  for (int k = 0; k < 2; ++k) {
    if (*faults[k][1]) fail(live_, std::string(faults[k][0]) + faults[k][1]);
    if (!unsound[k].empty()) fail(live_, std::string(faults[k][0]) + "unsound mark: " + unsound[k]);
  }
  if (failed_) return false;
  std::vector<uint8_t> x =
      exact_ ? std::vector<uint8_t>(ref.bytes, ref.bytes + ref.size) : without_marks(ref, a);
  std::vector<uint8_t> y =
      exact_ ? std::vector<uint8_t>(blk.bytes, blk.bytes + blk.size) : without_marks(blk, b);
  if (x == y) return true;
  size_t at = 0;
  while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
  std::ostringstream what;
  what << "saved streams differ (marks aside) at byte " << at << " of " << x.size() << " and " << y.size()
       << ": reference " << locate(a, uint32_t(at)) << " = " << (at < x.size() ? int(x[at]) : -1)
       << ", blocks " << locate(b, uint32_t(at)) << " = " << (at < y.size() ? int(y[at]) : -1);
  fail(live_, what.str());
  return false;
}

// Saves node down to depth from both edited trees and compares the streams;
// a complete save is then restored and swept.
void Session::save_and_compare(uint32_t node, uint32_t depth, bool restore) {
  Stream a, b;
  auto save = [&](ZoTree *t) {
    ZoDeepBuffer *into = t == ref_.get() ? &a.buffer : &b.buffer;
    return answer(ZoTreeSaveBranch(t, node, depth, into, ZoDeepStreamOps()));
  };
  if (!same(live_, save, "ZoTreeSaveBranch", node, depth) || last_.status != 0) return;
  ++tally_->saves;
  if (!same_streams(a.buffer, b.buffer) || !restore) return;
  restore_and_sweep(a.buffer, b.buffer, node);
}

// Restores each stream into a fresh tree of its kind and sweeps top there. A
// stream cut short of the pages names children it does not hold, so only
// complete saves come here.
void Session::restore_and_sweep(const ZoDeepBuffer &ref, const ZoDeepBuffer &blk, uint32_t top) {
  TreeHandle r = exact_ ? make_tree(0, threshold_, false) : make_tree(0, kPageBlocksNever);
  TreeHandle k = make_tree(0, threshold_);
  if (!r || !k) {
    fail(live_, "no tree for the restore");
    return;
  }
  Pair restored = {r.get(), k.get(), threshold_, "trees restored from the saves"};
  auto restore = [&](ZoTree *t) {
    const ZoDeepBuffer &from = t == r.get() ? ref : blk;
    return answer(ZoDeepRestoreBytes(t, from.bytes, from.size));
  };
  if (!same(restored, restore, "ZoDeepRestoreBytes", top) || last_.status != 0) return;
  ++tally_->restores;
  sweep(restored, top);
}

// ---- The run ----

bool Session::run() {
  if (!ref_ || !blk_) {
    ADD_FAILURE() << "no trees\n" << where();
    return false;
  }
  ++tally_->sessions;
  for (opIndex_ = 0; opIndex_ < operations_; ++opIndex_) {
    if (!same_walk(live_, 1, &nodes_)) return false; // op_ still names the edit before
    pages_ =
        uint32_t(std::count_if(nodes_.begin(), nodes_.end(), [](const Listed &x) { return x.level == 0; }));
    note_crossings();
    if (opIndex_ % 8 == 0) targetPages_ = next_target();
    edit();
    random_probes();
    if (rng_() % 12 == 0) {
      uint32_t node = pick_node(true), depth = rng_() % (rootLevel_ + 3);
      begin("save of " + std::to_string(node) + " to depth " + std::to_string(depth));
      save_and_compare(node, depth, false);
    }
    if (failed_) return false;
  }
  opIndex_ = operations_;
  if (!same_walk(live_, 1, &nodes_)) return false;
  begin("the sweep at the end");
  sweep(live_, 1);
  begin("the save of the root");
  save_and_compare(1, 0, true);
  uint32_t node = pick_node(false), depth = 1 + rng_() % (rootLevel_ + 1);
  begin("the save of " + std::to_string(node));
  save_and_compare(node, 0, kSilentBadNodes);
  begin("the save of the root to depth " + std::to_string(depth));
  save_and_compare(1, depth, false);
  return !failed_;
}

// Runs sessions of seeds 1 .. count with roots of rootLevel, stopping at the
// first that fails; WVTREEN_DIFF_SEED runs that one seed alone.
void run_sessions(uint32_t rootLevel, uint32_t count, bool fastForms = false) {
  // WVTREEN_DIFF_SCALE=k runs k times as many seeds, for a longer soak.
  if (const char *scale = std::getenv("WVTREEN_DIFF_SCALE"))
    count *= uint32_t(std::strtoul(scale, nullptr, 10));
  Tally tally;
  if (const char *replay = std::getenv("WVTREEN_DIFF_SEED")) {
    Session(rootLevel, uint32_t(std::strtoul(replay, nullptr, 10)), &tally, fastForms).run();
    return;
  }
  for (uint32_t seed = 1; seed <= count; ++seed) {
    if (!Session(rootLevel, seed, &tally, fastForms).run()) return;
  }
  // The sessions did what they are for: lists went into blocks and out again,
  // edits were made and refused, saves compared and restored.
  EXPECT_EQ(tally.sessions, count);
  EXPECT_GT(tally.crossedUp, count / 2);
  EXPECT_GT(tally.crossedDown, count / 4);
  EXPECT_GT(tally.realSlots, count);
  EXPECT_GT(tally.edits, 10u * count);
  EXPECT_GT(tally.refused, count);
  EXPECT_GE(tally.saves, 3u * count);
  EXPECT_GE(tally.restores, (kSilentBadNodes ? 2u : 1u) * count);
}

TEST(PageBlocksDiff, FlatLists) { run_sessions(1, 6000); }

TEST(PageBlocksDiff, RootLevel2) { run_sessions(2, 2500); }

TEST(PageBlocksDiff, RootLevel3) { run_sessions(3, 1500); }

TEST(PageBlocksDiff, FlatListsBothWays) { run_sessions(1, 6000, true); }

TEST(PageBlocksDiff, RootLevel2BothWays) { run_sessions(2, 2500, true); }

TEST(PageBlocksDiff, RootLevel3BothWays) { run_sessions(3, 1500, true); }

} // namespace
