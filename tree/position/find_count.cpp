// Find and count: between a node and its position among the nodes of one
// level, served from the position index.
//
// These are the library's hottest paths (every peer step and every edit asks
// for a slot), so each walks its path holding every record pinned once: the
// count keeps a node and its parent pinned while it climbs, the find keeps
// the branch it searches pinned while it probes the children. Each record is
// still pinned in the order a walk that pinned it afresh for every read would
// pin it, so a failing pin is met, and reported, at the same node.
#include <climits>

#include "position/find_count.h"

#include "position/refresh.h"
#include "store/damage.h"
#include "store/node_access.h"
#include "store/record.h"

namespace {

// Asks for the lines of a branch record that a walk reads next (the child
// entry at slot and the branch's own slot hint), placed as a branch of the
// given level places them. A parent's record is seldom in cache; without
// this both reads wait for its level byte to arrive first, one full memory
// latency later. A guess that is wrong (a damaged level) costs nothing:
// prefetches never fault.
inline void prefetch_branch(const uint8_t *record, uint32_t level, uint32_t slot) {
  __builtin_prefetch(record + branch_child_list_offset(level) + 4 * size_t(slot));
  __builtin_prefetch(record + branch_slot_hint_offset(level));
}

// The level at which the count stops: arg itself when it is 0 or more, else
// arg levels above the node's. Worked in 64 bits so INT_MIN cannot overflow;
// anything above kMaxLevel stops at no ancestor and is kept at kLevelCount.
uint32_t count_target_level(uint32_t level, int32_t arg) {
  int64_t target = arg >= 0 ? int64_t(arg) : int64_t(level) - int64_t(arg);
  return target > kLevelCount ? kLevelCount : uint32_t(target);
}

// Refreshes probe (pinned, record probeRecord) at level l for a search of the
// branch cur (pinned, record curRecord) and reads its lead-in and count of l.
// ZOTREE_E_STALE for a probe that does not name cur as its parent (the
// search must not wander into another parent's children) or has no level-l
// group; refresh failures.
int32_t probe_range(ZoTree *tree, uint32_t cur, uint8_t *curRecord, uint32_t probe, uint8_t *probeRecord,
                    uint32_t l, uint32_t *leadIn, uint32_t *count) {
  uint32_t level = rec_level(probeRecord);
  if (rec_parent(probeRecord) != cur || level <= l) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  uint32_t slot = 0;
  int32_t status = refresh_slot_under(tree, curRecord, probe, level, rec_slot_hint(probeRecord), &slot);
  if (status == 0) status = refresh_lead_in_under(tree, curRecord, l, slot);
  if (status != 0) return status;
  *leadIn = br_lead_in(probeRecord, l);
  *count = br_level_count(probeRecord, l);
  return 0;
}

// Probes cur's child at slot and reads its range of level-l descendants;
// the child stays pinned on success. Pin and probe failures.
int32_t probe_slot(ZoTree *tree, uint32_t cur, uint8_t *curRecord, uint32_t slot, uint32_t l, uint32_t *child,
                   uint8_t **childRecord, uint32_t *leadIn, uint32_t *count) {
  *child = list_child(curRecord, slot);
  int32_t status = node_pin_listed(tree, *child, childRecord);
  if (status != 0) return status;
  // The probe's slot hint, at its place for a child one level below cur.
  __builtin_prefetch(*childRecord + branch_slot_hint_offset(rec_level(curRecord) - 1u));
  status = probe_range(tree, cur, curRecord, *child, *childRecord, l, leadIn, count);
  if (status != 0) node_release(tree, *child);
  return status;
}

// True when both marks that a search of level l relies on cover cur's whole
// list: every child's slot hint and level-l lead-in is then known right, no
// probe writes anything, and which children a search probes cannot be seen,
// only the child it finds.
bool positions_current(const uint8_t *curRecord, uint32_t l, uint32_t n) {
  uint32_t own = rec_level(curRecord) - 1u;
  return br_valid_up_to(curRecord, own) >= n && br_valid_up_to(curRecord, l) >= n;
}

// Finds the child of cur (pinned, at least two levels above l) whose range
// of level-l descendants holds *k. On success the child is left pinned in
// *found with *k made relative to it. ZOTREE_E_PATH when no child holds it;
// probe failures.
//
// Over a list whose positions are current, the first two probes guess where
// k lies from the counts (k over the level-l descendants of the stretch
// still in question): with children of similar size that lands on the
// child or next to it, so a search of 100 children costs two probes in
// place of seven. Later probes halve, so a list of uneven children still
// costs O(log children) probes. Otherwise every probe halves, and since
// each probe refreshes the child it looks at, a search after an edit
// renumbers at most up to the highest slot it probes; that search keeps
// the list's end as its upper bound, where a probe ends it.
int32_t search_children(ZoTree *tree, uint32_t cur, uint8_t *curRecord, uint32_t l, uint32_t *k,
                        uint32_t *found, uint8_t **foundRecord) {
  uint32_t n = listed_children(curRecord);
  bool guess = positions_current(curRecord, l, n);
  uint64_t below = 0;                           // level-l nodes before slot lo
  uint64_t upTo = br_level_count(curRecord, l); // level-l nodes before slot hi + 1
  if (guess && *k >= upTo) return ZOTREE_E_PATH;
  int64_t lo = 0;
  int64_t hi = guess ? int64_t(n) - 1 : int64_t(n);
  for (int round = 0; lo <= hi; ++round) {
    int64_t mid = (lo + hi) / 2;
    if (guess && round < 2 && upTo > below) {
      uint64_t span = uint64_t(hi - lo + 1);
      mid = lo + int64_t((*k - below) * span / (upTo - below));
      if (mid > hi) mid = hi;
    }
    if (mid >= int64_t(n)) return ZOTREE_E_PATH;
    uint32_t child = 0, leadIn = 0, count = 0;
    uint8_t *childRecord = nullptr;
    int32_t status =
        probe_slot(tree, cur, curRecord, uint32_t(mid), l, &child, &childRecord, &leadIn, &count);
    if (status != 0) return status;
    // Compared in 64 bits: leadIn + count may exceed 32 bits in a damaged
    // tree, and must then not wrap into a false hit.
    if (*k < leadIn) {
      hi = mid - 1;
      upTo = leadIn;
    } else if (uint64_t(*k) >= uint64_t(leadIn) + count) {
      lo = mid + 1;
      below = uint64_t(leadIn) + count;
    } else {
      *k -= leadIn;
      *found = child;
      *foundRecord = childRecord;
      return 0;
    }
    node_release(tree, child);
    // Counts that contradict each other (a damaged tree) end the guessing.
    if (below > *k || upTo <= *k) upTo = below;
  }
  return ZOTREE_E_PATH;
}

} // namespace

// ---- Count ----

int32_t node_count(ZoTree *tree, uint32_t node, int32_t arg, uint32_t *count) {
  if (!count) return ZOTREE_E_PARAM;
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  uint32_t level = rec_level(record);
  if (int64_t(arg) == int64_t(level)) {
    node_release(tree, node);
    *count = 0;
    return 0;
  }
  uint32_t target = count_target_level(level, arg);
  uint32_t ancestor = rec_parent(record);
  uint32_t position = rec_slot_hint(record);
  if (ancestor == 0) {
    node_release(tree, node);
    *count = position;
    return 0;
  }
  uint8_t *ancestorRecord = nullptr;
  status = node_pin(tree, ancestor, &ancestorRecord);
  if (status != 0) {
    // A failed pin may still leave a record behind (a root whose creation
    // the client refused): nothing is given back for it.
    node_release(tree, node);
    return status;
  }
  prefetch_branch(ancestorRecord, level + 1, position);
  status = refresh_slot_under(tree, ancestorRecord, node, level, position, &position);
  node_release(tree, node);
  if (status != 0) {
    node_release(tree, ancestor);
    return status;
  }
  // Climb while the ancestor lies below the target, adding its lead-in of
  // the node's level; the ancestor stays pinned until its parent is.
  while (rec_level(ancestorRecord) < target) {
    if (rec_level(ancestorRecord) <= level) {
      status = WVTREEN_DAMAGED(ZOTREE_E_STALE);
      break;
    }
    uint32_t up = rec_parent(ancestorRecord);
    if (up != 0) {
      uint8_t *upRecord = nullptr;
      status = node_pin(tree, up, &upRecord);
      if (status != 0) break;
      prefetch_branch(upRecord, rec_level(ancestorRecord) + 1u, rec_slot_hint(ancestorRecord));
      uint32_t slot = 0;
      status = refresh_slot_under(tree, upRecord, ancestor, rec_level(ancestorRecord),
                                  rec_slot_hint(ancestorRecord), &slot);
      if (status == 0) status = refresh_lead_in_under(tree, upRecord, level, slot);
      if (status != 0) {
        node_release(tree, up);
        break;
      }
      position += br_lead_in(ancestorRecord, level);
      node_release(tree, ancestor);
      ancestor = up;
      ancestorRecord = upRecord;
    } else {
      position += br_lead_in(ancestorRecord, level);
      break;
    }
  }
  node_release(tree, ancestor);
  if (status != 0) return status;
  *count = position;
  return 0;
}

// ---- Find ----

namespace {

// find_node, with the last step down checked as a walk's step when
// checkAnswer is set (child_at_slot_under), else only bounded by the list.
int32_t find_descendant(ZoTree *tree, uint32_t node, uint32_t position, uint32_t l, uint32_t *result,
                        bool checkAnswer) {
  *result = 0;
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  uint32_t cur = node;
  uint32_t k = position;
  // Each round descends one level, so the walk ends within 256 rounds even
  // when a damaged list names an ancestor.
  for (;;) {
    uint32_t level = rec_level(record);
    if (level < l || (level == l && k != 0)) {
      status = ZOTREE_E_PATH;
      break;
    }
    if (level == l) {
      *result = cur;
      break;
    }
    if (level == l + 1) {
      if (checkAnswer) {
        status = child_at_slot_under(tree, record, k, result);
      } else if (k < listed_children(record)) {
        // Not pinned: that would cost a cache miss on most finds.
        *result = list_child(record, k);
      } else {
        status = ZOTREE_E_PATH;
      }
      break;
    }
    uint32_t next = 0;
    uint8_t *nextRecord = nullptr;
    status = search_children(tree, cur, record, l, &k, &next, &nextRecord);
    if (status != 0) break;
    // A probe of a sound tree stands one level lower; one that does not
    // would let a damaged list walk in circles.
    if (rec_level(nextRecord) >= level) {
      node_release(tree, next);
      status = WVTREEN_DAMAGED(ZOTREE_E_STALE);
      break;
    }
    node_release(tree, cur);
    cur = next;
    record = nextRecord;
  }
  node_release(tree, cur);
  if (status != 0) *result = 0;
  return status;
}

} // namespace

int32_t find_node(ZoTree *tree, uint32_t node, uint32_t position, uint32_t l, uint32_t *result) {
  return find_descendant(tree, node, position, l, result, false);
}

int32_t find_node_checked(ZoTree *tree, uint32_t node, uint32_t position, uint32_t l, uint32_t *result) {
  return find_descendant(tree, node, position, l, result, true);
}

// ---- Exports ----

// node_count. ZOTREE_E_PARAM for a null count.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeCount(ZoTree *tree, uint32_t node, int32_t arg,
                                                           uint32_t *count) {
  if (!count) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return node_count(tree, node, arg, count);
}

// find_node. ZOTREE_E_PARAM for a null result.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeFindNode(ZoTree *tree, uint32_t node, uint32_t position,
                                                          uint32_t l, uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return find_node(tree, node, position, l, result);
}
