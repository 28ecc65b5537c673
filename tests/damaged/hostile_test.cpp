// Damaged trees: streams whose records contradict each other, restored and
// then put through every export family. Each call must come back with the
// status its case's table gives, leave nothing pinned and touch no memory
// outside a record (the sanitizer build checks that part); walks must end.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/damage.h"
#include "store/handle.h"
#include "store/node_access.h"
#include "store/node_table.h"
#include "store/record.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"

namespace {

// ---- Streams in memory ----

struct Bytes {
  std::vector<uint8_t> data;
  size_t readPos = 0;
};

// The stream name is a Bytes pointer; one stream is open at a time.
Bytes *openStream = nullptr;

int32_t ZOTREE_CALL mem_create(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) {
  openStream = static_cast<Bytes *>(const_cast<void *>(name));
  openStream->data.clear();
  return 0;
}
int32_t ZOTREE_CALL mem_remove(const void *name, uint32_t) {
  static_cast<Bytes *>(const_cast<void *>(name))->data.clear();
  return 0;
}
int32_t ZOTREE_CALL mem_open(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) {
  openStream = static_cast<Bytes *>(const_cast<void *>(name));
  openStream->readPos = 0;
  return 0;
}
int32_t ZOTREE_CALL mem_close(int32_t) { return 0; }
int32_t ZOTREE_CALL mem_write(int32_t, const void *bytes, uint32_t length) {
  // A save that runs away fails here rather than filling memory.
  if (openStream->data.size() + length > (1u << 20)) return -1;
  const auto *p = static_cast<const uint8_t *>(bytes);
  openStream->data.insert(openStream->data.end(), p, p + length);
  return 0;
}
int32_t ZOTREE_CALL mem_read(int32_t, void *bytes, uint32_t length) {
  size_t n = std::min<size_t>(length, openStream->data.size() - openStream->readPos);
  if (n != 0) std::memcpy(bytes, openStream->data.data() + openStream->readPos, n);
  openStream->readPos += n;
  return int32_t(n);
}
void ZOTREE_CALL mem_extra() {}

const ZoTreeStreamOps kMemOps = {3,         mem_create, mem_remove, mem_open,
                                 mem_close, mem_write,  mem_read,   mem_extra};

// ---- Writing records ----

void put32(std::vector<uint8_t> *out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

void header(std::vector<uint8_t> *out, uint32_t index, uint32_t parent, uint8_t level, uint8_t flags) {
  put32(out, parent);
  out->push_back(level);
  out->push_back(flags);
  put32(out, index);
}

// A page record.
std::vector<uint8_t> page(uint32_t index, uint32_t parent, uint32_t slot = 0, uint8_t flags = 0) {
  std::vector<uint8_t> out;
  header(&out, index, parent, 0, flags);
  put32(&out, slot);
  return out;
}

// A branch record; every level group holds (0, count, mark) and the child
// count field says count unless told otherwise.
struct BranchSpec {
  uint32_t index;
  uint32_t parent;
  uint8_t level;
  std::vector<uint32_t> children;
  uint32_t count = 0;        // levelCount of every level
  uint32_t mark = 0;         // validUpTo of every level
  uint32_t slot = 0;         // slotHint
  uint32_t countField = ~0u; // the childCount field; ~0u: children.size()
  uint32_t leadIn = 0;       // leadIn of every level
  uint8_t flags = 0;
  uint32_t mark0 = ~0u; // validUpTo of level 0; ~0u: mark
};

std::vector<uint8_t> branch(const BranchSpec &b) {
  std::vector<uint8_t> out;
  header(&out, b.index, b.parent, b.level, b.flags);
  put32(&out, b.countField == ~0u ? uint32_t(b.children.size()) : b.countField);
  for (uint32_t l = 0; l < b.level; ++l) {
    put32(&out, b.leadIn);
    put32(&out, b.count);
    put32(&out, l == 0 && b.mark0 != ~0u ? b.mark0 : b.mark);
  }
  put32(&out, b.slot);
  for (uint32_t c : b.children) put32(&out, c);
  return out;
}

std::vector<uint8_t> end_mark() {
  std::vector<uint8_t> out;
  put32(&out, 0x1234);
  return out;
}

std::vector<uint8_t> stream(std::initializer_list<std::vector<uint8_t>> records, bool withEnd = true) {
  std::vector<uint8_t> out;
  for (const auto &r : records) out.insert(out.end(), r.begin(), r.end());
  if (withEnd) {
    auto e = end_mark();
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

// ---- Judging calls ----

bool no_pins(ZoTree *tree) {
  if (!tree->nodeTable) return true;
  bool none = true;
  table_each_record(tree->nodeTable, [&](uint32_t, const uint8_t *record) {
    if (arena_pins(record) != 0) none = false;
  });
  return none;
}

// A status the library may give: success, one of its codes, or a count.
bool is_status(int32_t status) {
  static const std::set<int32_t> codes = {ZOTREE_E_EOF,      ZOTREE_E_NOMEM, ZOTREE_E_PARAM,
                                          ZOTREE_E_TAG,      ZOTREE_E_PATH,  ZOTREE_E_NOTFOUND,
                                          ZOTREE_E_NODELETE, ZOTREE_E_STALE, ZOTREE_E_INTERNAL};
  return status >= 0 || codes.count(status) != 0;
}

// One character for a status: 0-9 and a-z for 0 to 35 (successes and
// counts), '+' above, a capital for each code (E end of stream, M memory,
// A parameter, T tag, P path, N not found, D no delete, S stale, I
// internal), '?' for anything else.
char status_char(int32_t status) {
  static const std::pair<int32_t, char> codes[] = {
      {ZOTREE_E_EOF, 'E'},      {ZOTREE_E_NOMEM, 'M'}, {ZOTREE_E_PARAM, 'A'},
      {ZOTREE_E_TAG, 'T'},      {ZOTREE_E_PATH, 'P'},  {ZOTREE_E_NOTFOUND, 'N'},
      {ZOTREE_E_NODELETE, 'D'}, {ZOTREE_E_STALE, 'S'}, {ZOTREE_E_INTERNAL, 'I'}};
  if (status >= 0) return status < 10 ? char('0' + status) : status < 36 ? char('a' + status - 10) : '+';
  for (const auto &c : codes)
    if (c.first == status) return c.second;
  return '?';
}

// The statuses of a run of calls, one character each in the order made
// (spaces between families), with the call that gave each; every call must
// also leave nothing pinned.
struct Transcript {
  std::string row;
  std::vector<std::string> calls; // calls[i] made row[i]; "" for a space
  // Every call in full, a line each: its status, the results it may write
  // (watched), the damage reports so far and the site of the last, and what
  // add() appends (texts, saved bytes). The same calls with and without
  // the fast forms must give the same trace.
  std::string trace;
  std::vector<const uint32_t *> watched;

  int32_t note(ZoTree *tree, const std::string &call, int32_t status) {
    EXPECT_TRUE(no_pins(tree)) << call << " left a pin";
    row += status_char(status);
    calls.push_back(call);
    std::ostringstream line;
    line << call << " = " << status;
    for (const uint32_t *value : watched) line << ' ' << *value;
    DamageSite site = damage_last_site();
    line << " damage " << damage_count() << " at " << (site.file ? site.file : "-") << ':' << site.line
         << '\n';
    trace += line.str();
    return status;
  }
  void add(const void *bytes, size_t size) {
    trace.append(static_cast<const char *>(bytes), size);
    trace += '\n';
  }
  void space() {
    row += ' ';
    calls.push_back("");
  }
};

#define NOTE(log, tree, call) (log).note(tree, #call, (call))

// Steps taken again and again from start must end within limit steps: every
// node of these small trees is met at most once. Notes the steps taken and
// the status that ended the walk.
void walk_ends(Transcript *log, ZoTree *tree, int32_t(ZOTREE_CALL *step)(ZoTree *, uint32_t, uint32_t *),
               uint32_t start, int limit, const char *what) {
  uint32_t cur = start;
  int steps = 0;
  int32_t status = 0;
  while ((status = step(tree, cur, &cur)) == 0 && steps <= limit) ++steps;
  EXPECT_LE(steps, limit) << what << " from " << start << " does not end";
  log->note(tree, std::string(what) + " steps", steps);
  log->note(tree, what, status);
}

// Every export family on node n; the statuses go to log, in groups: the
// nine walks (steps taken and the ending status of each), the steps, rows,
// columns and ranges with top 1 and then with top n, counts, finds, info
// and flags, text, saves.
void query(Transcript *log, ZoTree *tree, uint32_t n, int limit) {
  uint8_t flags[32] = {};
  for (uint8_t &f : flags) f = ZOTREE_VIEW_EXPANDED;
  ZoTreeView shownAll = {flags, sizeof flags, {1, 1, 1, 1, 1, 1, 1, 1}, 2};
  ZoTreeView pagesHidden = {flags, sizeof flags, {0, 1, 0, 1, 0, 0, 0, 0}, 1};
  Transcript &t = *log;
  uint32_t out = 0, count = 0;
  t.watched = {&out, &count};
  walk_ends(log, tree, ZoTreeNext, n, limit, "ZoTreeNext");
  walk_ends(log, tree, ZoTreePrev, n, limit, "ZoTreePrev");
  walk_ends(log, tree, ZoTreeNextPeer, n, limit, "ZoTreeNextPeer");
  walk_ends(log, tree, ZoTreePrevPeer, n, limit, "ZoTreePrevPeer");
  walk_ends(log, tree, ZoTreeParent, n, limit, "ZoTreeParent");
  walk_ends(log, tree, ZoTreeNextPage, n, limit, "ZoTreeNextPage");
  walk_ends(log, tree, ZoTreePrevPage, n, limit, "ZoTreePrevPage");
  walk_ends(log, tree, ZoTreeNextInLevel, n, limit, "ZoTreeNextInLevel");
  walk_ends(log, tree, ZoTreePrevInLevel, n, limit, "ZoTreePrevInLevel");
  for (uint32_t top : {1u, n}) {
    t.space();
    NOTE(t, tree, ZoTreeNextEx(tree, top, n, &out));
    NOTE(t, tree, ZoTreeNextInLevelEx(tree, top, n, 0, &out));
    NOTE(t, tree, ZoTreePrevInLevelEx(tree, top, n, 3, &out));
    for (const ZoTreeView *view : {&shownAll, &pagesHidden}) {
      NOTE(t, tree, ZoTreeNextVisiblePeerEx(tree, top, view, n, &out));
      NOTE(t, tree, ZoTreePrevVisiblePeerEx(tree, top, view, n, &out));
      NOTE(t, tree, ZoTreeNextRowEx(tree, top, view, n, &out));
      NOTE(t, tree, ZoTreePrevRowEx(tree, top, view, n, &out));
      NOTE(t, tree, ZoTreeNextColEx(tree, top, view, n, &out));
      NOTE(t, tree, ZoTreePrevColEx(tree, top, view, n, &out));
      NOTE(t, tree, ZoTreePosFromNodeEx(tree, top, view, n, 0, 1000, &out));
      NOTE(t, tree, ZoTreeNodeFromPosEx(tree, top, view, 0, 1000, 500, &out));
      NOTE(t, tree, ZoTreeNodeFromPosEx(tree, top, view, 7, 3, 0xFFFFFFFF, &out));
    }
  }
  t.space();
  for (int32_t level : {-1, -2, 0, 1, 2, 255}) {
    NOTE(t, tree, ZoTreeNodeCount(tree, n, level, &count));
    NOTE(t, tree, ZoTreeTotalCounts(tree, n, level, &count));
  }
  t.space();
  for (uint32_t level : {0u, 1u, 2u, 254u}) {
    for (uint32_t position : {0u, 1u, 2u, 0xFFFFFFFFu})
      NOTE(t, tree, ZoTreeFindNode(tree, n, position, level, &out));
  }
  t.space();
  ZoTreeNodeInfo info{};
  NOTE(t, tree, ZoTreeGetInfo(tree, &shownAll, n, &info, sizeof info));
  t.add(&info, sizeof info);
  NOTE(t, tree, ZoTreeTestFlag(tree, &shownAll, n, 0x10));
  NOTE(t, tree, ZoTreeFlagChildren(tree, &shownAll, n, 0x10, 1, 0));
  NOTE(t, tree, ZoTreeFlagChildren(tree, &shownAll, n, ZOTREE_VIEW_EXPANDED, 1, 0));
  t.space();
  std::vector<char> text(16384);
  for (const char *templ : {"COUNTS", "@n @N TreeVersion", "@0 @1 @2 @01 @12 @23 @10 @21", "#9#99"}) {
    NOTE(t, tree, ZoTreeStringEx(tree, n, text.data(), 0, templ, nullptr, nullptr));
    t.add(text.data(), std::strlen(text.data()));
    NOTE(t, tree, ZoTreeStringEx(tree, n, text.data(), 9, templ, nullptr, nullptr));
    t.add(text.data(), std::strlen(text.data()));
  }
  t.space();
  for (uint32_t depth : {0u, 1u, 2u}) {
    Bytes saved;
    int32_t status = NOTE(t, tree, ZoTreeSaveBranch(tree, n, depth, &saved, &kMemOps));
    t.add(saved.data.data(), saved.data.size());
    if (status == 0) {
      // What a damaged tree writes reads back.
      ZoTree *copy = nullptr;
      ASSERT_EQ(ZoTreeNew(&copy), 0);
      EXPECT_EQ(ZoTreeRestoreBranch(copy, &saved, &kMemOps), 0);
      ZoTreeDone(copy);
    }
  }
}

// Edits, each on a tree that earlier edits may have changed further, then
// removals and frees; the statuses go to log.
void edit(Transcript *log, ZoTree *tree, const std::vector<uint32_t> &nodes) {
  Transcript &t = *log;
  uint32_t fresh = 0, position = 0, result = 0;
  t.watched = {&fresh, &position, &result};
  for (uint32_t n : nodes) {
    for (uint32_t m : nodes) {
      NOTE(t, tree, ZoTreeNodeMoveEx(tree, m, n, 3));
      NOTE(t, tree, ZoTreeNodeMoveEx(tree, m, n, 0xFFFFFFFF));
    }
    if (NOTE(t, tree, ZoTreeNodeNew(tree, 0, &fresh)) == 0)
      NOTE(t, tree, ZoTreeNodeAdd(tree, n, fresh, &result));
    if (NOTE(t, tree, ZoTreeNodeNew(tree, 2, &fresh)) == 0)
      NOTE(t, tree, ZoTreeNodeAdd(tree, n, fresh, &result));
    position = n;
    if (NOTE(t, tree, ZoTreeNodeNew(tree, 3, &fresh)) == 0)
      NOTE(t, tree, ZoTreeInsert(tree, &position, fresh));
    t.space();
  }
  for (uint32_t n : nodes) {
    NOTE(t, tree, ZoTreeNodeExtract(tree, n));
    NOTE(t, tree, ZoTreeNodeDelIfBarren(tree, n));
    NOTE(t, tree, ZoTreeNodeDelete(tree, n, 0xFFFFFFFF));
    NOTE(t, tree, ZoTreeNodeFree(tree, n));
  }
}

// Compares a transcript with its expected row; names each call that gave
// another status, and shows the whole row as given.
void expect_row(const Transcript &t, const std::string &expected, const std::string &what) {
  if (t.row == expected) return;
  std::string wrong;
  for (size_t i = 0; i < t.calls.size(); ++i) {
    char want = i < expected.size() ? expected[i] : '-';
    if (t.row[i] != want) wrong += "\n  " + t.calls[i] + ": " + t.row[i] + ", expected " + want;
  }
  ADD_FAILURE() << what << " gave\n  \"" << t.row << "\"\nexpected\n  \"" << expected << "\"" << wrong;
}

// ---- The hostile streams ----

struct HostileCase {
  const char *name;
  std::vector<uint8_t> bytes;
  int32_t restored;            // the restore's status
  std::vector<uint32_t> nodes; // nodes to put through every family
  // The statuses (status_char) of query() on each of nodes in turn, then
  // of edit() on them all.
  std::vector<std::string> statuses = {};
};

std::vector<HostileCase> hostile_cases() {
  std::vector<HostileCase> cases;
  cases.push_back({"self child",
                   stream({branch({1, 0, 1, {1}, 1})}),
                   0,
                   {1},
                   {"0S0P0P0P0P0S0P0P0P SSPPPSPPP000PPSPPP000 SSPPPSPPP000PPSPPP000 0A0A00000A0A "
                    "0PPP0PPPPPPPPPPP 00SS 00000000 S0S",
                    "AA000P0P PPP0"}});
  cases.push_back({"self child of a page-level branch",
                   stream({branch({1, 0, 2, {2}, 1}), branch({2, 1, 1, {2, 3}, 2}), page(3, 2, 1)}),
                   0,
                   {1, 2, 3},
                   {"1S0P0P0P0P0S0P0P0P 0SPPP0PPP000PP0PPP000 0SPPP0PPP000PP0PPP000 0A0A0000000A "
                    "00PP0PPP0PPPPPPP 00SS 00000000 S00",
                    "0S1P0P0P1P0S0P0P0P SSPPPS0PP000PPSPPP000 SSPPPSPPP000PPSPPP000 0A0A00000A0A "
                    "00PP0PPPPPPPPPPP 01SS 00000000 S0S",
                    "0P0S0P0S2P0P0S0P0S PPPPSP0PS000PSP0PP000 PPPPP00PP0SSPP00PP0PP 0A0A000A0A0A "
                    "0PPPPPPPPPPPPPPP 0000 00000000 000",
                    "AAPPPP0A0A0P 11AAPP000A0A SSSSAA0S0A0P PPP0PD10SDS0"}});
  // 1 lists 2 and 2 lists 1 again, each naming the other as parent.
  cases.push_back({"cycle through child lists",
                   stream({branch({1, 2, 2, {2}, 1}), branch({2, 1, 1, {1}, 1})}),
                   0,
                   {1, 2},
                   {"1S0P0P0P0P0S0P0P0P 0SPPP0PPP000PP0PPP000 0SPPP0PPP000PP0PPP000 SASAS0S000SA "
                    "0PPP0PPP0PPPPPPP 00SS 00000000 SSS",
                    "0S1P0P0P1P0S0P0P0P SSPPPS0PP000PPSPPP000 SSPPPSPPP000PPSPPP000 0ASA00000ASA "
                    "0PPP0PPPPPPPPPPP 01SS 00000000 S0S",
                    "AASS0A0S0P SSAA0S0S0P PPS0PDS0"}});
  // Branches of one level listing each other, below a root that lists one.
  cases.push_back({"cycle of equal levels",
                   stream({branch({1, 0, 2, {2}, 2}), branch({2, 3, 1, {3}, 1}), branch({3, 2, 1, {2}, 1})}),
                   0,
                   {1, 2, 3},
                   {"0S0P0P0P0P0S0P0P0P SSPPPSPPP000PPSPPP000 SSPPPSPPP000PPSPPP000 0A0A0000000A "
                    "SSSS0PPP0PPPPPPP 00SS 00000000 S0S",
                    "0S0S0S0S0S0S0S0S0S SSSSSSSPPS00SSSSPPS00 SSPPPSPPP000PPSPPP000 SASAS000SASA "
                    "0PPP0PPPPPPPPPPP 00SS 00000000 SSS",
                    "0S0S0S0S0S0S0S0S0S SSSSSSSPPS00SSSSPPS00 SSPPPSPPP000PPSPPP000 SASAS000SASA "
                    "0PPP0PPPPPPPPPPP 00SS 00000000 SSS",
                    "AAPPPP0A0A0P SSAASS0S0S0S SSSSAA0S0S0S PPP0SDS0SDS0"}});
  // 2 and 3 name each other as parents; 3 lists 2 and a page.
  cases.push_back(
      {"parent indices that loop",
       stream({branch({2, 3, 1, {4}, 1}), branch({3, 2, 2, {2, 5}, 2}), page(4, 2), page(5, 3, 1)}),
       0,
       {2, 3, 4, 5},
       {"1S1S0S0P1S1S0S0S0S 00SSP00PPS00SPSSPPS00 00PPP0PPP000PPPPPP000 0ASA00000ASA 0PPP0PPPPPPPPPPP 0000 "
        "00000000 S00",
        "2S0S0S0S0S1S0S0S0S 0SSSS0SPPS00SS0SPPS00 0SPPP0PPP000PP0PPP000 SASAS0S000SA SSSS00PP0PPPPPPP 00SS "
        "00000000 SSS",
        "0S2S0P0P2S0S0S0S0S SSSPPS0PPS00PPS0PPS00 PPPPP00PP000PP00PP0PP 0A0A000A0ASA 0PPPPPPPPPPPPPPP 0100 "
        "00000000 S0S",
        "0S0S0S0S0S0S0S0S0S SSSSSSSSSS00SSSSSSS00 PPPPP00PP0SSPP00PP0PP SASA00SASASA 0PPPPPPPPPPPPPPP 0000 "
        "00000000 SSS",
        "AASSPPPP0S0S0S SSAASSSS0A0S0S SSSSAASS0S0S0S SSSSSSAA0S0S0S PDS0SDS0PDS0SDS0"}});
  cases.push_back({"a child listed twice",
                   stream({branch({1, 0, 1, {2, 2, 3}, 3}), page(2, 1), page(3, 1, 2)}),
                   0,
                   {1, 2, 3},
                   {"1S0P0P0P0P1S0P0P0P 00PPP0PPP000PPPPPP000 00PPP0PPP000PPPPPP000 0A0A00000A0A "
                    "000P0PPPPPPPPPPP 00SS 00000000 S0S",
                    "0S1P0S0P1P0S0P0S0P SSPSP00SP000SPP0PP000 PPPPP00PP000PP00PP0PP 0A0A000A0A0A "
                    "0PPPPPPPPPPPPPPP 0100 00000000 S0S",
                    "0P0S0P0S1P0P0S0P0S PPPPSP0PP000PSP0PP000 PPPPP00PP000PP00PP0PP 0A0A000A0A0A "
                    "0PPPPPPPPPPPPPPP 0000 00000000 000",
                    "AAPPPP000P0P 33AASS000A0A 3534AA000A0A PPP0PD60SDS0"}});
  // 4 is listed under 2 and 3 but names 2.
  cases.push_back({"a child under two parents",
                   stream({branch({1, 0, 2, {2, 3}, 2}), branch({2, 1, 1, {4}, 1}),
                           branch({3, 1, 1, {4, 5}, 2, 0, 1}), page(4, 2), page(5, 3, 1)}),
                   0,
                   {1, 2, 3, 4, 5},
                   {"3S0P0P0P0P1S0P0P0P 00PPP0PPP000PP0PPP000 00PPP0PPP000PP0PPP000 0A0A0000000A "
                    "000P00PP0PPPPPPP 00SS 00000000 S00",
                    "2S1P1P0P1P1S0P1P0P 00P0P00PP0000P0PPP000 00PPP0PPP000PPPPPP000 0A0A00000A0A "
                    "0PPP0PPPPPPPPPPP 0100 00000000 000",
                    "0S3P0P1P1P0S1P0P1P SSPP0S0PP000P0S0PP000 SSPPPSPPP000PPSPPP000 0A0A00000A0A "
                    "00PP0PPPPPPPPPPP 01SS 00000000 S0S",
                    "1S2P0P0P2P0S0P0S0P 0SPPP00PP000PP00PP000 PPPPP00PP000PP00PP0PP 0A0A000A0A0A "
                    "0PPPPPPPPPPPPPPP 0100 00000000 000",
                    "0P0S0P0S2P0P0S0P0S PPPPSP0PS000PSP0PP000 PPPPP00PP0SSPP00PP0PP 0A0A000A0A0A "
                    "0PPPPPPPPPPPPPPP 0000 00000000 000",
                    "AAPPPPPPPP0A0A0P 22AASSPPPP000A0A 12SSAAPPPP000A0A 143434AA33000A0A 35343533AA000A0A "
                    "PPP00SS0PD10SDS0SDS0"}});
  // A level-3 root over a level-1 branch, a page listing nothing under a
  // level-2 branch, and a level-1 branch listing a level-1 branch.
  cases.push_back({"broken levels",
                   stream({branch({1, 0, 3, {2, 3}, 2}), branch({2, 1, 1, {4, 5}, 2}),
                           branch({3, 1, 2, {6}, 1, 0, 1}), page(4, 2), branch({5, 2, 1, {}}), page(6, 3)}),
                   0,
                   {1, 2, 3, 4, 5, 6},
                   {"0S0P0P0P0P0S0P0P0P SSPPPSPPP000PPSPPP000 SSPPPSPPP000PPSPPP000 0A0A0000000A "
                    "SSSPSSSS00PPPPPP 00SS 00000000 S0S",
                    "1S0S0S0S0S1S0S0S0S 00SSS0SPPS00SSSSPPS00 00PPP0PPP000PPSPPP000 SASAS000SASA "
                    "00PP0PPPPPPPPPPP 00SS 00000000 SSS",
                    "0S0S0P0S1P0S0S0P0S SS0PSSSPP000PSSSPP000 SSPPPSPPP000PPSPPP000 0A0A0000000A "
                    "SSSS0PPP0PPPPPPP 00SS 00000000 SSS",
                    "0S1S0S0P1S0S0S0S0S SSSSPS0SPS00SPS0PPS00 PPPPP00PP000PP00PP0PP 0ASA000ASASA "
                    "0PPPPPPPPPPPPPPP 0100 00000000 S0S",
                    "0S0S0S0S0S0S0S0S0S SSSSSSSPPS00SSSSPPS00 PPPPPPPPP000PPPPPP000 SASAS000SASA "
                    "PPPP0PPPPPPPPPPP 0000 00000000 SSS",
                    "0S0S0S0S0S0S0S0S0S SSSSSSSSSS00SSSSSSS00 PPPPP00PP0SSPP00PP0PP SASA00SASASA "
                    "0PPPPPPPPPPPPPPP 0000 00000000 SSS",
                    "AAPPPPPPPPPP0A000A SSAASSSSSSSS0S0S0S SSSSAASSSSSS0A0S0A SSSSSSAASSSS0S0S0S "
                    "SSSSSSSSAASS0S0S0S SSSSSSSSSSAA0S0S0S PPP0SDS0SDS0PDS0SSS0SDS0"}});
  // Counts far above the truth, marks past the list, hints that lie.
  cases.push_back({"lying counts and marks",
                   stream({branch({1, 0, 2, {2, 3}, 0xFFFFFFFF, 9, 0, ~0u, 7}),
                           branch({2, 1, 1, {4, 5}, 0xFFFFFFFE, 40, 5, ~0u, 0xFFFFFFF0}), page(4, 2, 3),
                           page(5, 2, 0), branch({3, 1, 1, {6}, 0, 0xFFFFFFFF, 0, ~0u, 0}), page(6, 3, 8)}),
                   0,
                   {1, 2, 3, 4, 5, 6},
                   {"0S0P0P0P0P0S0P0P0P SSPPPSPPP000PPSPPP000 SSPPPSPPP000PPSPPP000 0A0A0000000A "
                    "SSSP00PP0PPPPPPP 0000 00000000 S0S",
                    "0S0S0S0S1P0S0S0S0S SSPSSSSPPS00SSSSPPS00 SSPPPSPPP000PPSPPP000 SASAS000SASA "
                    "00PP0PPPPPPPPPPP 0100 00000000 SSS",
                    "0S0S0S0S1P0S0S0S0S SSPSSSSPPS00SSSSPPS00 SSPPPSPPP000PPSPPP000 SASAS000SASA "
                    "0PPP0PPPPPPPPPPP 0100 00000000 SSS",
                    "0S0S0S0S2P0S0S0S0S SSPSSSSSSS00SSSSSSS00 PPPPP00PP0SSPP00PP0PP SASA00SASASA "
                    "0PPPPPPPPPPPPPPP 0100 00000000 SSS",
                    "0S0S0S0S2P0S0S0S0S SSPSSSSSSS00SSSSSSS00 PPPPP00PP0SSPP00PP0PP SASA00SASASA "
                    "0PPPPPPPPPPPPPPP 0100 00000000 SSS",
                    "0S0S0S0S2P0S0S0S0S SSPSSSSSSS00SSSSSSS00 PPPPP00PP0SSPP00PP0PP SASA00SASASA "
                    "0PPPPPPPPPPPPPPP 0100 00000000 SSS",
                    "AAPPPPPPPPPP0A0A0P SSAASSSSSSSS0S0A0P SSSSAASSSSSS0S0A0P SSSSSSAASSSS0S0A0P "
                    "SSSSSSSSAASS0S0A0P SSSSSSSSSSAA0S0A0P PPP0SDS0SDS0SDS0SDS0SDS0"}});
  cases.push_back({"lying flags: listed children marked detached",
                   stream({branch({1, 0, 1, {2, 3}, 2}), page(2, 1, 0, 0x20), page(3, 1, 1, 0xFF)}),
                   0,
                   {1, 2, 3},
                   {"2P0P0P0P0P2P0P0P0P 00PPP0PPP000PPPPPP000 00PPP0PPP000PPPPPP000 0A0A00000A0A "
                    "00PP0PPPPPPPPPPP 0000 00000000 000",
                    "1P1P1P0P1P1P0P1P0P 00P0PP00P0000PP0PP000 PPPPP00PP000PP00PP0PP 0A0A000A0A0A "
                    "0PPPPPPPPPPPPPPP 0100 00000000 000",
                    "0P2P0P1P1P0P1P0P1P PPPP0P0P0000P0P0PP000 PPPPP00PP000PP00PP0PP 0A0A000A0A0A "
                    "0PPPPPPPPPPPPPPP 0100 00000000 000",
                    "AAPPPP000P0P 23AASS000A0A 24SSAA000A0A PPP00DS0PD40"}});
  cases.push_back({"missing children",
                   stream({branch({1, 0, 2, {2, 9, 10}, 3}), branch({2, 1, 1, {11}, 1})}),
                   0,
                   {1, 2},
                   {"2A0P0P0P0P0A0P0P0P 0APPP0PPP000PP0PPP000 0APPP0PPP000PP0PPP000 0A0A0000000A "
                    "AAAA000P0PPPPPPP 00AA 00000000 A0A",
                    "1A1P1A0P1P0A0P1A0P 00P0PA0PP0000PAPPP000 00PPPAPPP000PPAPPP000 0A0A00000A0A "
                    "0PPP0PPPPPPPPPPP 01AA 00000000 A0A",
                    "AAPP0A0A0P AAAA000A0A PPPAPDSA"}});
  // The count field says 65,538 = 2 modulo 65,536: two entries follow.
  cases.push_back({"a huge child count taken modulo 65,536",
                   stream({branch({1, 0, 1, {2, 3}, 2, 0, 0, 0x10002}), page(2, 1), page(3, 1, 1)}),
                   0,
                   {1, 2, 3},
                   {"2P0P0P0P0P2P0P0P0P 00PPP0PPP000PPPPPP000 00PPP0PPP000PPPPPP000 0A0A00000A0A "
                    "00PP0PPPPPPPPPPP 0000 00000000 000",
                    "1P1P1P0P1P1P0P1P0P 00P0PP00P0000PP0PP000 PPPPP00PP000PP00PP0PP 0A0A000A0A0A "
                    "0PPPPPPPPPPPPPPP 0100 00000000 000",
                    "0P2P0P1P1P0P1P0P1P PPPP0P0P0000P0P0PP000 PPPPP00PP000PP00PP0PP 0A0A000A0A0A "
                    "0PPPPPPPPPPPPPPP 0100 00000000 000",
                    "AAPPPP000P0P 23AASS000A0A 24SSAA000A0A PPP00DS0PD40"}});
  // 65,535 entries announced, two given: the stream ends inside the record.
  cases.push_back({"a huge child count that the stream does not hold",
                   stream({branch({1, 0, 1, {2, 3}, 2, 0, 0, 0xFFFF}), page(2, 1), page(3, 1, 1)}, false),
                   ZOTREE_E_EOF,
                   {1, 2, 3},
                   {"0P0P0P0P0P0P0P0P0P PPPPPPPPP000PPPPPP000 PPPPPPPPP000PPPPPP000 0A0A00000A0A "
                    "PPPP0PPPPPPPPPPP 0000 00000000 000",
                    "0A0A0A0A0A0A0A0A0A AAAAAAAAAA00AAAAAAA00 AAAPPAAAAAAAPPAAAAAAA AAAAAAAAAAAA "
                    "AAAAAAAAAAAAAAAA AAAA AA000000 AAA",
                    "0A0A0A0A0A0A0A0A0A AAAAAAAAAA00AAAAAAA00 AAAPPAAAAAAAPPAAAAAAA AAAAAAAAAAAA "
                    "AAAAAAAAAAAAAAAA AAAA AA000000 AAA",
                    "AAAAAA000P0P 11AAPP000A0A PPPPAA0A0A0P PPP0PD20PPP0"}});
  cases.push_back(
      {"a level-255 branch",
       stream({branch({1, 0, 255, {2, 3}, 2}), page(2, 1), branch({3, 1, 254, {4}, 1, 0, 1}), page(4, 3)}),
       0,
       {1, 2, 3, 4},
       {"0S0P0P0P0P0S0P0P0P SSPPPSPPP000PPSPPP000 SSPPPSPPP000PPSPPP000 0A0A00000000 SSSSSSSSSSSS00PP 00SS "
        "00000000 S0S",
        "0S0S0S0S0S0S0S0S0S SSSSSSSSSS00SSSSSSS00 PPPPP00PP0SSPP00PP0PP SASA00SASASA 0PPPPPPPPPPPPPPP 0000 "
        "00000000 SSS",
        "0S0S0P0S1P0S0S0P0S SSSPSSSPP000PSSSPP000 SSPPPSPPP000PPSPPP000 0A0A0000000A SSSSSSSSSSSS0PPP 00SS "
        "00000000 SSS",
        "0S0S0S0S0S0S0S0S0S SSSSSSSSSS00SSSSSSS00 PPPPP00PP0SSPP00PP0PP SASA00SASASA 0PPPPPPPPPPPPPPP 0000 "
        "00000000 SSS",
        "AAPPPPPP0A0000 SSAASSSS0S0S0S SSSSAASS0S0S0S SSSSSSAA0S0S0S PPP0SDS0SDS0SDS0"}});
  cases.push_back({"a page as parent",
                   stream({branch({1, 0, 1, {2}, 1}), page(2, 1), page(3, 2)}),
                   0,
                   {1, 2, 3},
                   {"1P0P0P0P0P1P0P0P0P 00PPP0PPP000PPPPPP000 00PPP0PPP000PPPPPP000 0A0A00000A0A "
                    "0PPP0PPPPPPPPPPP 0000 00000000 000",
                    "0P1P0P0P1P0P0P0P0P PPPPPP0PP000PPP0PP000 PPPPP00PP000PP00PP0PP 0A0A000A0A0A "
                    "0PPPPPPPPPPPPPPP 0100 00000000 000",
                    "0S0S0S0S0S0S0S0S0S SSSSSSSSSS00SSSSSSS00 PPPPP00PP0SSPP00PP0PP SASA00SASASA "
                    "0PPPPPPPPPPPPPPP 0000 00000000 SSS",
                    "AAPPPP000P0P 12AASS000A0A SSSSAA0S0S0S PPP0PD30SDS0"}});
  cases.push_back({"record index 0",
                   stream({branch({1, 0, 1, {2}, 1}), page(0, 1)}),
                   ZOTREE_E_PARAM,
                   {1},
                   {"1A0P0P0P0P0A0P0P0P 00PPPAPPP000PPAPPP000 00PPPAPPP000PPAPPP000 0A0A00000A0A "
                    "0PPP0PPPPPPPPPPP 00AA 00000000 A0A",
                    "AA000P0P PPP0"}});
  cases.push_back({"a record index that would wrap the counters",
                   stream({branch({1, 0, 1, {2}, 1}), page(0xFFFFFFE7, 1)}),
                   ZOTREE_E_PARAM,
                   {1},
                   {"1A0P0P0P0P0A0P0P0P 00PPPAPPP000PPAPPP000 00PPPAPPP000PPAPPP000 0A0A00000A0A "
                    "0PPP0PPPPPPPPPPP 00AA 00000000 A0A",
                    "AA000P0P PPP0"}});
  return cases;
}

class Hostile : public testing::TestWithParam<HostileCase> {};

// Restores the case's stream into a fresh tree, its fast forms on or off,
// and puts each of its nodes through query() and then all of them through
// edit(): a transcript for each node and one for the edits.
std::vector<Transcript> run_case(const HostileCase &c, bool fast) {
  ZoTree *tree = nullptr;
  EXPECT_EQ(ZoTreeNew(&tree), 0);
  fast_forms_set(tree, fast);
  Bytes bytes{c.bytes, 0};
  damage_reset();
  testing::internal::CaptureStderr(); // bad-node messages for missing nodes
  EXPECT_EQ(ZoTreeRestoreBranch(tree, &bytes, &kMemOps), c.restored);
  int limit = 4 * int(c.nodes.size()) + 8;
  std::vector<Transcript> rows(c.nodes.size() + 1);
  for (size_t i = 0; i < c.nodes.size(); ++i) query(&rows[i], tree, c.nodes[i], limit);
  edit(&rows.back(), tree, c.nodes);
  EXPECT_EQ(ZoTreeDone(tree), 0);
  testing::internal::GetCapturedStderr();
  return rows;
}

// The first line where two traces differ, with its number.
std::string first_difference(const std::string &a, const std::string &b) {
  size_t at = 0, line = 1;
  while (at < a.size() && at < b.size() && a[at] == b[at]) line += a[at++] == '\n';
  auto line_at = [&](const std::string &s) {
    size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
    from = from == std::string::npos || at == 0 ? 0 : from + 1;
    return s.substr(from, s.find('\n', from) - from);
  };
  return "line " + std::to_string(line) + ": fast \"" + line_at(a) + "\", full \"" + line_at(b) + "\"";
}

TEST_P(Hostile, EveryExportComesBack) {
  const HostileCase &c = GetParam();
  std::vector<Transcript> rows = run_case(c, true);
  // Without the fast forms every call answers alike, to the damage site.
  std::vector<Transcript> full = run_case(c, false);
  for (size_t i = 0; i < rows.size() && i < full.size(); ++i) {
    EXPECT_TRUE(rows[i].trace == full[i].trace) << "row " << i << " differs without the fast forms at "
                                                << first_difference(rows[i].trace, full[i].trace);
  }
  ASSERT_EQ(c.statuses.size(), rows.size()) << "one row of statuses for each node and one for the edits";
  for (size_t i = 0; i < rows.size(); ++i) {
    expect_row(rows[i], c.statuses[i],
               i < c.nodes.size() ? "node " + std::to_string(c.nodes[i]) : "the edits");
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, Hostile, testing::ValuesIn(hostile_cases()),
                         [](const testing::TestParamInfo<HostileCase> &info) {
                           std::string name;
                           for (const char *p = info.param.name; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// ---- What the checks answer ----

// Restores records into a fresh tree; the test owns the tree.
ZoTree *restored(const std::vector<uint8_t> &bytes) {
  ZoTree *tree = nullptr;
  EXPECT_EQ(ZoTreeNew(&tree), 0);
  Bytes s{bytes, 0};
  EXPECT_EQ(ZoTreeRestoreBranch(tree, &s, &kMemOps), 0);
  return tree;
}

// The file under tree/ of the guard that reported damage last, or "" when
// none did since the last reset.
std::string last_guard() {
  DamageSite site = damage_last_site();
  if (!site.file) return "";
  std::string file = site.file;
  size_t at = file.rfind("tree/");
  return at == std::string::npos ? file : file.substr(at + 5);
}

TEST(HostileSteps, AStepDownNeedsTheChildToNameItsBranchAndSlot) {
  // 1 lists 2 twice; 3 lists 4, which names 5 as its parent.
  ZoTree *tree =
      restored(stream({branch({1, 0, 2, {2, 3, 5}, 3}), branch({2, 1, 1, {}}),
                       branch({3, 1, 1, {4}, 1, 0, 1}), page(4, 5), branch({5, 1, 1, {4}, 1, 0, 2})}));
  uint32_t out = 99;
  // The first step down from 3 meets 4, which is not 3's child: the checked
  // step down says so.
  damage_reset();
  EXPECT_EQ(ZoTreeNextEx(tree, 1, 3, &out), ZOTREE_E_STALE);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(last_guard(), "position/refresh.cpp");
  // So does the in-level step, which goes down through a find; a plain
  // find is a lookup and gives the entry the list holds.
  EXPECT_EQ(ZoTreeNextInLevelEx(tree, 1, 3, 0, &out), ZOTREE_E_STALE);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(ZoTreeFindNode(tree, 3, 0, 0, &out), 0);
  EXPECT_EQ(out, 4u);
  // Reached from 5, its own parent, 4 is fine.
  EXPECT_EQ(ZoTreeNextEx(tree, 1, 5, &out), 0);
  EXPECT_EQ(out, 4u);
  ZoTreeDone(tree);

  tree = restored(stream({branch({1, 0, 1, {2, 2, 3}, 3}), page(2, 1, 0), page(3, 1, 2)}));
  // 2 stands at slot 0: the step to slot 1 finds it there again.
  EXPECT_EQ(ZoTreeNextPeer(tree, 2, &out), ZOTREE_E_STALE);
  EXPECT_EQ(ZoTreeNext(tree, 1, &out), 0);
  EXPECT_EQ(out, 2u);
  EXPECT_EQ(ZoTreeNext(tree, 2, &out), ZOTREE_E_STALE);
  ZoTreeDone(tree);
}

TEST(HostileSteps, AStepUpGoesExactlyOneLevel) {
  // 3 (level 1) names 2, a level-3 branch, as its parent; 2 lists it.
  ZoTree *tree = restored(stream({branch({2, 0, 3, {3}, 1}), branch({3, 2, 1, {4}, 1}), page(4, 3)}));
  uint32_t out = 99;
  damage_reset();
  EXPECT_EQ(ZoTreeParent(tree, 3, &out), ZOTREE_E_STALE);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(last_guard(), "navigate/steps.cpp");
  uint32_t count = 77;
  EXPECT_EQ(ZoTreeNodeCount(tree, 3, -1, &count), ZOTREE_E_STALE);
  EXPECT_EQ(count, 77u);
  EXPECT_EQ(last_guard(), "position/refresh.cpp");
  EXPECT_EQ(damage_count(), 2u);
  // One level up is fine, even where the parent's parent is not.
  EXPECT_EQ(ZoTreeParent(tree, 4, &out), 0);
  EXPECT_EQ(out, 3u);
  ZoTreeDone(tree);
}

TEST(HostileCounts, ACountAcrossALoopOfParentsEnds) {
  // 2 and 3 are level-1 branches that name and list each other: before the
  // level rule a count up the tree went round them for ever.
  ZoTree *tree = restored(stream({branch({2, 3, 1, {3, 4}, 2}), branch({3, 2, 1, {2}, 1}), page(4, 2, 1)}));
  uint32_t count = 0;
  EXPECT_EQ(ZoTreeNodeCount(tree, 4, 255, &count), ZOTREE_E_STALE);
  EXPECT_EQ(ZoTreeNodeCount(tree, 2, 200, &count), ZOTREE_E_STALE);
  EXPECT_TRUE(no_pins(tree));
  ZoTreeDone(tree);
}

// Every record's bytes, by index: what a call that must write nothing is
// checked against.
std::map<uint32_t, std::vector<uint8_t>> records_of(ZoTree *tree) {
  std::map<uint32_t, std::vector<uint8_t>> out;
  table_each_record(tree->nodeTable, [&](uint32_t index, const uint8_t *record) {
    out[index].assign(record, record + node_record_size(record));
  });
  return out;
}

TEST(HostileCounts, ALeadInRefreshStopsAtAnotherParentsChild) {
  // The root lists 2, 3 and 7, but 3 names 5 as its parent. The root's slot
  // mark covers its list while its level-0 lead-in mark covers nothing, so
  // counting page 8 under 7 refreshes the lead-ins of 2, 3 and 7: it must
  // stop at 3, whose values are not the root's to write.
  ZoTree *tree =
      restored(stream({branch({1, 0, 2, {2, 3, 7}, 3, 3, 0, ~0u, 0, 0, 0}), branch({2, 1, 1, {4}, 1, 1}),
                       branch({3, 5, 1, {6}, 1, 1, 1}), branch({7, 1, 1, {8}, 1, 1, 2}), page(4, 2),
                       page(6, 3), page(8, 7), branch({5, 0, 2, {3}, 1, 1})}));
  auto before = records_of(tree);
  uint32_t count = 77;
  EXPECT_EQ(ZoTreeNodeCount(tree, 8, 2, &count), ZOTREE_E_STALE);
  EXPECT_EQ(count, 77u);
  EXPECT_TRUE(records_of(tree) == before) << "the count wrote to a record";
  EXPECT_TRUE(no_pins(tree));
  ZoTreeDone(tree);
}

TEST(HostileRows, LyingPageCountsCannotSendRowStepsRoundInCircles) {
  // A level-1 group of three pages that claims one; with the pages hidden a
  // row step goes to the group's last page by its count, which lands on the
  // first page again, whose next peer is the second: round and round.
  ZoTree *tree = restored(stream({branch({1, 0, 2, {2}, 1}), branch({2, 1, 1, {3, 4, 5}, 1}), page(3, 2, 0),
                                  page(4, 2, 1), page(5, 2, 2)}));
  ZoTreeView view = {nullptr, 0, {0, 1, 1, 0, 0, 0, 0, 0}, 1};
  uint32_t out = 0;
  EXPECT_TRUE(is_status(ZoTreeNextRow(tree, &view, 3, &out)));
  EXPECT_TRUE(is_status(ZoTreePrevRow(tree, &view, 5, &out)));
  EXPECT_TRUE(no_pins(tree));
  ZoTreeDone(tree);
}

TEST(HostileEdits, ALyingCountDoesNotSizeAScratchArray) {
  // The root's level-0 count says 4 billion: a run of "all the rest" must
  // not ask for 16 GB.
  ZoTree *tree = restored(stream({branch({1, 0, 1, {2, 3}, 0xFFFFFFFF}), page(2, 1), page(3, 1, 1)}));
  EXPECT_EQ(ZoTreeNodeMoveEx(tree, 3, 2, 0xFFFFFFFF), ZOTREE_E_STALE);
  EXPECT_EQ(shape(tree), "1(2 3)");
  ZoTreeDone(tree);
}

// Node-freed notification: counts the calls in the uint32_t at data.
int32_t ZOTREE_CALL count_freed(ZoTree *, uintptr_t data, uint32_t) {
  ++*reinterpret_cast<uint32_t *>(data);
  return 0;
}

TEST(HostileFree, FreeGoesDownOneLevelPerCallAndVisitsEachNodeOnce) {
  // A chain of 100,000 level-1 branches, each listing the next, and a root
  // listing itself and its page twice. A free that followed every list
  // would recurse 100,000 deep.
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  constexpr uint32_t kChain = 100000;
  for (uint32_t i = 2; i < 2 + kChain; ++i) {
    ASSERT_EQ(record_allocate(tree, i, 1, 1), 0);
    uint8_t *r = nullptr;
    ASSERT_EQ(node_pin_quiet(tree, i, &r), 0);
    br_set_child_count(r, 1);
    br_set_child(r, 0, i + 1 < 2 + kChain ? i + 1 : 2);
    rec_set_parent(r, i - 1);
    node_release(tree, i);
  }
  uint32_t freed = 0;
  ZoTreeSet(tree, ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(&freed));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC_EX, reinterpret_cast<uintptr_t>(&count_freed));
  EXPECT_EQ(ZoTreeNodeFree(tree, 2), 0);
  EXPECT_EQ(freed, 1u);
  ZoTreeDone(tree);

  tree = restored(stream({branch({1, 0, 1, {1, 2, 2}, 3}), page(2, 1)}));
  freed = 0;
  ZoTreeSet(tree, ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(&freed));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC_EX, reinterpret_cast<uintptr_t>(&count_freed));
  EXPECT_EQ(ZoTreeNodeFree(tree, 1), 0);
  EXPECT_EQ(freed, 2u);
  ZoTreeDone(tree);
}

int32_t ZOTREE_CALL count_created(ZoTree *, uintptr_t data, uint32_t, uint32_t) {
  ++*reinterpret_cast<uint32_t *>(data);
  return 0;
}

TEST(HostileSteps, AListThatNamesTheRootDoesNotCreateIt) {
  // No root yet; 2 lists 1 and 3, and 3's hint is stale, so its slot is
  // found by renumbering over the entry 1. Creating the root there would
  // call the client while 2's record is in use.
  ZoTree *tree = restored(stream({branch({2, 0, 1, {1, 3}, 2}), page(3, 2, 5)}));
  uint32_t created = 0;
  ZoTreeSet(tree, ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(&created));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC_EX, reinterpret_cast<uintptr_t>(&count_created));
  uint32_t count = 0, out = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ZoTreeNodeCount(tree, 3, -1, &count), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeNextPeer(tree, 3, &out), ZOTREE_E_PARAM);
  std::string message = testing::internal::GetCapturedStderr();
#if !defined(_WIN32) // the Windows build shows a message box instead
  EXPECT_NE(message.find("index 1"), std::string::npos);
#endif
  EXPECT_EQ(created, 0u);
  EXPECT_TRUE(no_pins(tree));
  ZoTreeDone(tree);
}

int32_t ZOTREE_CALL refuse_with_one(ZoTree *, uintptr_t, uint32_t, uint32_t) { return 1; }

// Found by the restore fuzzer: a client that refuses the root's creation
// with a positive answer made the pin fail without a record, which the row
// and range steps took for success and read through a null record.
TEST(HostileNotifications, ARootRefusedWithAPositiveAnswerIsAFailure) {
  ZoTreeView view = {nullptr, 0, {1, 1, 1, 1, 1, 1, 1, 1}, 1};
  using Call = int32_t (*)(ZoTree *, const ZoTreeView *, uint32_t *);
  const Call calls[] = {
      [](ZoTree *t, const ZoTreeView *v, uint32_t *out) { return ZoTreeNodeFromPos(t, v, 0, 100, 5, out); },
      [](ZoTree *t, const ZoTreeView *v, uint32_t *out) { return ZoTreePosFromNode(t, v, 1, 0, 100, out); },
      [](ZoTree *t, const ZoTreeView *v, uint32_t *out) { return ZoTreeNextRow(t, v, 1, out); },
      [](ZoTree *t, const ZoTreeView *v, uint32_t *out) { return ZoTreePrevRow(t, v, 1, out); },
      [](ZoTree *t, const ZoTreeView *v, uint32_t *out) { return ZoTreeNextCol(t, v, 1, out); },
      [](ZoTree *t, const ZoTreeView *, uint32_t *out) { return ZoTreeNext(t, 1, out); },
  };
  for (Call call : calls) {
    // The first access of the root, in a fresh tree, is the refused one.
    ZoTree *tree = nullptr;
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC_EX, reinterpret_cast<uintptr_t>(&refuse_with_one));
    uint32_t out = 0;
    EXPECT_EQ(call(tree, &view, &out), 1);
    EXPECT_EQ(out, 0u);
    EXPECT_TRUE(no_pins(tree));
    ZoTreeDone(tree);
  }
}

int32_t ZOTREE_CALL refuse_the_root(ZoTree *, uintptr_t, uint32_t index, uint32_t) {
  return index == 1 ? -1 : 0;
}

// Found by the restore fuzzer: a restored branch names the root, which has
// no record yet, and the client refuses its creation. The refused root keeps
// a record, and counts, slots and every edit that needs a slot gave back a
// pin they never got on it.
TEST(HostileNotifications, ARefusedRootIsNotReleasedByCountsOrSlots) {
  struct Case {
    int32_t (*call)(ZoTree *);
    int32_t status; // the text shows what it can and succeeds
  };
  const Case cases[] = {
      {[](ZoTree *t) {
         uint32_t count = 0;
         return ZoTreeNodeCount(t, 2, -1, &count);
       },
       -1},
      {[](ZoTree *t) {
         uint32_t at = 2, node = 0;
         int32_t made = ZoTreeNodeNew(t, 2, &node);
         return made != 0 ? made : ZoTreeInsert(t, &at, node);
       },
       -1},
      {[](ZoTree *t) {
         char text[64] = {};
         return ZoTreeStringEx(t, 4, text, sizeof text, "@32", nullptr, nullptr);
       },
       0},
  };
  for (const Case &c : cases) {
    ZoTree *tree = restored(stream({branch({2, 1, 2, {3}, 1}), branch({3, 2, 1, {4}, 1}), page(4, 3)}));
    ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC_EX, reinterpret_cast<uintptr_t>(&refuse_the_root));
    EXPECT_EQ(c.call(tree), c.status);
    EXPECT_TRUE(no_pins(tree));
    ZoTreeDone(tree);
  }
}

TEST(HostileIndices, NoIndexIsDrawnWhoseHighWaterMarkWouldWrap) {
  // The highest index a stream may hold leaves no index above it to draw.
  ZoTree *tree = restored(stream({page(0xFFFFFFE6, 0)}));
  uint32_t out = 0;
  EXPECT_EQ(ZoTreeNodeNew(tree, 0, &out), ZOTREE_E_NOMEM);
  EXPECT_EQ(out, 0u);
  ZoTreeDone(tree);
}

// Sound trees behave as before: every step and count agrees with the
// records, with the checks in the way.
TEST(HostileSound, ChecksLeaveSoundTreesAlone) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  build_tree(tree, "3(2(1(0 0) 1 1(0)) 2 2(1(0 0 0)))");
  damage_reset();
  std::vector<uint32_t> order = preorder_model(tree);
  std::vector<uint32_t> walked{1};
  uint32_t cur = 1;
  while (ZoTreeNext(tree, cur, &cur) == 0) walked.push_back(cur);
  EXPECT_EQ(walked, order);
  std::vector<uint32_t> back{cur = order.back()};
  while (ZoTreePrev(tree, cur, &cur) == 0) back.insert(back.begin(), cur);
  EXPECT_EQ(back, order);
  EXPECT_EQ(damage_count(), 0u) << "a guard fired on a sound tree at " << last_guard() << ":"
                                << damage_last_site().line;
  EXPECT_TREE_OK(tree);
  ZoTreeDone(tree);
}

} // namespace
