// Branch save: writes a node and the nodes below it, down to a depth, as
// stream records in pre-order and an end mark (layout in wvtreen_stream.h).
// Positions are refreshed before each record, so the saved leadIn and
// slotHint values are current; since children are visited in slot order,
// each refresh moves the parent's mark on by one slot and costs a constant
// amount once the marks are current.
#include <cstring>

#include "navigate/steps.h"
#include "persist/stream.h"
#include "position/refresh.h"
#include "store/child_list.h"
#include "store/damage.h"
#include "store/list_form.h"
#include "store/node_access.h"
#include "store/record.h"

namespace {

struct SaveRun {
  ZoTree *tree;
  StreamIo *io;
  uint32_t start;      // the start node
  uint32_t startLevel; // its level S
  bool hasCut;         // false: save down to the pages
  uint32_t cut;        // the lowest level saved, when hasCut
  StreamScratch copy;  // the current record's bytes
};

// The level of node into *level. Node access failures.
int32_t read_level(ZoTree *tree, uint32_t node, uint32_t *level) {
  NodeSummary summary;
  int32_t status = node_read(tree, node, &summary);
  if (status == 0) *level = summary.level;
  return status;
}

// A branch whose pages are held in blocks, copied as its plain record
// would be: the fixed part, then its pages in order.
void copy_blocks_record(uint8_t *record, uint8_t *out) {
  uint32_t level = rec_level(record);
  size_t fixed = branch_child_list_offset(level);
  std::memcpy(out, record, fixed);
  uint32_t count = br_child_count(record);
  for (uint32_t slot = 0; slot < count; ++slot)
    put_u32(out + fixed + 4 * size_t(slot), list_child(record, slot));
}

// Copies the part of node's record that the stream holds into run->copy and
// gives its level. ZOTREE_E_NOMEM; ZOTREE_E_INTERNAL for a record too short
// for its own child count (no sound edit makes one); node access failures.
int32_t copy_record(SaveRun *run, uint32_t node, uint32_t *level) {
  uint8_t *record = nullptr;
  int32_t status = node_pin(run->tree, node, &record);
  if (status != 0) return status;
  *level = rec_level(record);
  size_t size = kPageSize;
  if (rec_is_branch(record)) {
    size = record_size(*level, zotree_stream_child_entries(br_child_count(record)));
  }
  bool inBlocks = br_in_blocks(record);
  if (size > node_record_size(record) && !inBlocks) {
    status = WVTREEN_DAMAGED(ZOTREE_E_INTERNAL);
  } else if (!scratch_reserve(&run->copy, size)) {
    status = ZOTREE_E_NOMEM;
  } else if (inBlocks) {
    copy_blocks_record(record, run->copy.bytes);
  } else {
    std::memcpy(run->copy.bytes, record, size);
    // A page held in blocks keeps its block's id where its slot is saved.
    if (*level == 0) put_u32(run->copy.bytes + kPageSlotHint, stored_slot_hint(run->tree, record));
  }
  node_release(run->tree, node);
  return status;
}

// One write of length bytes; the write's own non-zero result on failure.
int32_t write_bytes(SaveRun *run, const uint8_t *bytes, size_t length) {
  return stream_write(run->io, bytes, length);
}

// Refreshes node's positions at every level up to its own, copies its
// record and writes it: a page in one write, a branch in two or three.
// slotKnown: node was reached by a fast step just now, which found its
// slot hint right under a parent one level up; a page's refresh then has
// nothing to do and is left out. The first failure's status.
int32_t write_record(SaveRun *run, uint32_t node, uint32_t nodeLevel, bool slotKnown) {
  for (uint32_t l = slotKnown && nodeLevel == 0 ? 1 : 0; l <= nodeLevel; ++l) {
    int32_t status = position_refresh(run->tree, node, l);
    if (status != 0) return status;
  }
  uint32_t level = 0;
  int32_t status = copy_record(run, node, &level);
  if (status != 0) return status;
  const uint8_t *record = run->copy.bytes;
  if (level == 0) return write_bytes(run, record, ZOTREE_STREAM_PAGE_SIZE);
  status = write_bytes(run, record, ZOTREE_STREAM_HEADER_SIZE);
  if (status != 0) return status;
  status = write_bytes(run, br_count_and_groups(record), stream_group_bytes(level) + 4);
  if (status != 0) return status;
  uint32_t entries = zotree_stream_child_entries(br_child_count(record));
  if (entries == 0) return 0;
  return write_bytes(run, br_children(record), size_t(4) * entries);
}

// The node after cur in the saved part's pre-order and its level, into
// *next and *nextLevel (*next 0 when the save is complete). Below the cut
// the walk skips children: it moves to the next peer, climbing towards the
// start node while there is none. The step's failure otherwise;
// ZOTREE_E_STALE for a climb that never reaches the start node.
int32_t next_saved(SaveRun *run, uint32_t cur, uint32_t curLevel, uint32_t *next, uint32_t *nextLevel,
                   bool *slotKnown) {
  *next = 0;
  *slotKnown = false;
  uint32_t found = 0;
  if (!run->hasCut || curLevel > run->cut) {
    // The common step, with the level of the node reached: no second read.
    uint8_t level = 0;
    if (next_step_fast(run->tree, 1, cur, &found, &level)) {
      *nextLevel = level;
      if (level < run->startLevel) *next = found;
      *slotKnown = true;
      return 0;
    }
    int32_t status = next_step_slow(run->tree, 1, cur, &found);
    if (status == kWalkEnd) return 0;
    if (status != 0) return status;
  } else {
    int32_t status = peer_step(run->tree, 1, cur, +1, &found);
    for (uint32_t climbs = 0; status == kWalkEnd; ++climbs) {
      // A climb from the cut level back to the start node takes at most
      // kMaxLevel parent steps; reaching kLevelCount (one to spare) means a
      // damaged tree.
      if (climbs == kLevelCount) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
      uint32_t parent = 0;
      status = parent_step(run->tree, 1, cur, &parent);
      if (status != 0) return status;
      if (parent == run->start) return 0;
      cur = parent;
      status = peer_step(run->tree, 1, cur, +1, &found);
    }
    if (status != 0) return status;
  }
  // The pre-order leaves the branch at the first node not below its level.
  int32_t status = read_level(run->tree, found, nextLevel);
  if (status != 0) return status;
  if (*nextLevel < run->startLevel) *next = found;
  return 0;
}

// A run of pages: after the page cur, the next pages of its parent's plain
// list, each reached as next_saved's fast step reaches it (child_step_fast
// under a parent that lists cur at cur's hint) and written as write_record
// writes a page so reached: its 14 bytes in one write, no refresh. A saved
// part of a branch whose sections hold long lists is mostly such runs, and
// a run looks up each page once instead of three times. *cur moves to the
// last page written, *budget pays one for each. 0 where the fast step does
// not apply (next_saved then takes the step); the first write's failure;
// ZOTREE_E_STALE when the budget runs out, as save_records gives it.
// Pages a run looks ahead to ask for their records early.
constexpr uint32_t kRunPrefetch = 8;

int32_t write_page_run(SaveRun *run, uint32_t *cur, uint32_t *budget) {
  ZoTree *tree = run->tree;
  if (run->hasCut || run->startLevel == 0 || *cur == 1 || !tree->nodeTable || !fast_forms_on(tree)) return 0;
  uint8_t *record = node_pin_in_table(tree, *cur);
  if (!record) return 0;
  bool page = rec_level(record) == 0;
  uint32_t parent = rec_parent(record);
  uint32_t slot = rec_slot_hint(record);
  node_release(tree, *cur);
  if (!page || parent == 0) return 0;
  uint8_t *parentRecord = node_pin_in_table(tree, parent);
  if (!parentRecord) return 0;
  uint32_t peers = listed_children(parentRecord);
  int32_t status = 0;
  if (rec_level(parentRecord) == 1 && rec_index(parentRecord) == parent &&
      slot_hint_names(parentRecord, slot, *cur)) {
    uint8_t level = 0;
    uint32_t next = 0;
    for (; slot + 1 < peers; ++slot, *cur = next) {
      // The page kRunPrefetch entries on is asked for now, so that the
      // run does not wait for each page's record in turn.
      if (slot + 1 + kRunPrefetch < peers)
        node_prefetch(tree, br_child(parentRecord, slot + 1 + kRunPrefetch));
      if (!child_step_fast(tree, parent, 1, br_child(parentRecord, slot + 1), slot + 1, &next, &level)) break;
      if (--*budget == 0) {
        status = WVTREEN_DAMAGED(ZOTREE_E_STALE);
        break;
      }
      // Copied out first: no record pointer is held while the stream runs.
      uint8_t bytes[ZOTREE_STREAM_PAGE_SIZE];
      uint8_t *pageRecord = node_pin_in_table(tree, next);
      std::memcpy(bytes, pageRecord, sizeof bytes);
      node_release(tree, next);
      status = write_bytes(run, bytes, sizeof bytes);
      if (status != 0) break;
    }
  }
  node_release(tree, parent);
  return status;
}

// Writes every saved record and the end mark. The first failure's status;
// ZOTREE_E_STALE for a walk that meets more nodes than the tree holds.
int32_t save_records(SaveRun *run, uint32_t depth) {
  uint32_t cur = run->start;
  uint32_t curLevel = run->startLevel;
  bool slotKnown = false;
  // A sound branch has no more nodes than the tree's records; a walk that
  // writes more is going round a damaged one.
  for (uint32_t budget = node_walk_budget(run->tree);; --budget) {
    if (budget == 0) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    int32_t status = write_record(run, cur, curLevel, slotKnown);
    if (status != 0) return status;
    if (depth == 1) break;
    if (curLevel == 0) {
      status = write_page_run(run, &cur, &budget);
      if (status != 0) return status;
    }
    uint32_t next = 0;
    status = next_saved(run, cur, curLevel, &next, &curLevel, &slotKnown);
    if (status != 0) return status;
    if (next == 0) break;
    cur = next;
  }
  uint8_t mark[ZOTREE_STREAM_END_MARK_SIZE];
  put_u32(mark, ZOTREE_STREAM_END_MARK);
  return write_bytes(run, mark, sizeof mark);
}

} // namespace

int32_t save_branch(ZoTree *tree, uint32_t node, uint32_t depth, StreamIo *io) {
  SaveRun run = {};
  run.tree = tree;
  run.io = io;
  run.start = node;
  int32_t status = read_level(tree, node, &run.startLevel);
  if (status == 0) {
    run.hasCut = depth >= 1 && depth <= run.startLevel + 1;
    run.cut = run.hasCut ? run.startLevel + 1 - depth : 0;
    status = save_records(&run, depth);
  }
  scratch_release(&run.copy);
  return status;
}

// Saves node and the depth levels from its own downward (0, or more than
// its level + 1: everything below it) to the stream named streamName,
// through ops or, when ops is null, the built-in file streams (streamName a
// path). Returns close's status after a complete save; create's negative
// result (nothing removed); otherwise the first failure, after closing and
// removing the stream. ZOTREE_E_PARAM for a null tree, or a null name with
// the built-in streams.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeSaveBranch(ZoTree *tree, uint32_t node, uint32_t depth,
                                                            const void *streamName,
                                                            const ZoTreeStreamOps *ops) {
  if (!tree || (!ops && !streamName)) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  StreamIo io = {};
  io.ops = stream_ops_or_builtin(ops);
  io.handle = io.ops->create(streamName, 0, 0, 0, 0);
  if (io.handle < 0) return io.handle;
  int32_t status = save_branch(tree, node, depth, &io);
  if (status == 0) return io.ops->close(io.handle);
  io.ops->close(io.handle);
  io.ops->remove(streamName, 0);
  return status;
}
