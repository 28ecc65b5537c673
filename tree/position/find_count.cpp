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

#include "position/refresh.h"
#include "store/node.h"
#include "store/record.h"

namespace {

// The level at which the count stops: arg itself when it is 0 or more, else
// arg levels above the node's. Worked in 64 bits so INT_MIN cannot overflow;
// anything above 255 stops at no ancestor and is kept at 256.
uint32_t count_target_level(uint32_t level, int32_t arg) {
  int64_t target = arg >= 0 ? int64_t(arg) : int64_t(level) - int64_t(arg);
  return target > 256 ? 256u : uint32_t(target);
}

// Refreshes probe (pinned, record probeRec) at level l for a search of the
// branch cur (pinned, record curRec) and reads its lead-in and count of l.
// The probe's parent is cur in every sound tree; a probe that names another
// parent is refreshed under that one, as any refresh would. ZOTREE_E_STALE
// when the probe has no level-l group; refresh failures.
int32_t probe_range(ZoTree *tree, uint32_t cur, uint8_t *curRec, uint32_t probe, uint8_t *probeRec,
                    uint32_t l, uint32_t *leadIn, uint32_t *count) {
  uint32_t level = rec_level(probeRec);
  uint32_t parent = rec_parent(probeRec);
  int32_t status = 0;
  if (parent != 0) {
    uint8_t *parentRec = curRec;
    if (parent != cur) {
      status = node_pin(tree, parent, &parentRec);
      if (status != 0) return status;
    }
    uint32_t slot = 0;
    status = refresh_slot_under(tree, parentRec, probe, level, rec_slot_hint(probeRec), &slot);
    if (status == 0 && l < level) status = refresh_lead_in_under(tree, parentRec, l, slot);
    if (parent != cur) node_release(tree, parent);
    if (status != 0) return status;
  }
  if (level <= l) return ZOTREE_E_STALE;
  *leadIn = br_lead_in(probeRec, l);
  *count = br_level_count(probeRec, l);
  return 0;
}

// Binary search of cur's children (cur pinned, at least two levels above l)
// for the one whose range of level-l descendants holds *k. On success the
// child is left pinned in *found with *k made relative to it. ZOTREE_E_PATH
// when no child holds it; probe failures.
int32_t search_children(ZoTree *tree, uint32_t cur, uint8_t *curRec, uint32_t l, uint32_t *k, uint32_t *found,
                        uint8_t **foundRec) {
  uint32_t n = listed_children(curRec);
  int64_t lo = 0;
  int64_t hi = n;
  while (lo <= hi) {
    int64_t mid = (lo + hi) / 2;
    if (mid >= int64_t(n)) return ZOTREE_E_PATH;
    uint32_t child = br_child(curRec, uint32_t(mid));
    uint8_t *childRec = nullptr;
    int32_t status = node_pin(tree, child, &childRec);
    if (status != 0) return status;
    uint32_t leadIn = 0;
    uint32_t count = 0;
    status = probe_range(tree, cur, curRec, child, childRec, l, &leadIn, &count);
    if (status != 0) {
      node_release(tree, child);
      return status;
    }
    // Compared in 64 bits: leadIn + count may exceed 32 bits in a damaged
    // tree, and must then not wrap into a false hit.
    if (*k < leadIn) {
      hi = mid - 1;
    } else if (uint64_t(*k) >= uint64_t(leadIn) + count) {
      lo = mid + 1;
    } else {
      *k -= leadIn;
      *found = child;
      *foundRec = childRec;
      return 0;
    }
    node_release(tree, child);
  }
  return ZOTREE_E_PATH;
}

} // namespace

// ---- Count ----

// Writes to *count how many nodes of node's own level come before it within
// its ancestor of the asked level (arg >= 0) or arg levels up (arg < 0; -1
// gives the slot). Its own level gives 0 untouched; a level above the root's
// counts within the whole tree. ZOTREE_E_PARAM for a null count; pin and
// refresh failures (ZOTREE_E_STALE also for an ancestor not above the
// node's level), with *count unchanged.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeCount(ZoTree *tree, uint32_t node, int32_t arg,
                                                           uint32_t *count) {
  if (!count) return ZOTREE_E_PARAM;
  uint8_t *rec = nullptr;
  int32_t status = node_pin(tree, node, &rec);
  if (status != 0) return status;
  uint32_t level = rec_level(rec);
  if (int64_t(arg) == int64_t(level)) {
    node_release(tree, node);
    *count = 0;
    return 0;
  }
  uint32_t target = count_target_level(level, arg);
  uint32_t ancestor = rec_parent(rec);
  uint32_t position = rec_slot_hint(rec);
  if (ancestor == 0) {
    node_release(tree, node);
    *count = position;
    return 0;
  }
  uint8_t *ancestorRec = nullptr;
  status = node_pin(tree, ancestor, &ancestorRec);
  if (status == 0) status = refresh_slot_under(tree, ancestorRec, node, level, position, &position);
  node_release(tree, node);
  if (status != 0) {
    node_release(tree, ancestor);
    return status;
  }
  // Climb while the ancestor lies below the target, adding its lead-in of
  // the node's level; the ancestor stays pinned until its parent is.
  while (rec_level(ancestorRec) < target) {
    if (rec_level(ancestorRec) <= level) {
      status = ZOTREE_E_STALE;
      break;
    }
    uint32_t up = rec_parent(ancestorRec);
    if (up != 0) {
      uint8_t *upRec = nullptr;
      status = node_pin(tree, up, &upRec);
      if (status != 0) break;
      uint32_t slot = 0;
      status = refresh_slot_under(tree, upRec, ancestor, rec_level(ancestorRec), rec_slot_hint(ancestorRec),
                                  &slot);
      if (status == 0) status = refresh_lead_in_under(tree, upRec, level, slot);
      if (status != 0) {
        node_release(tree, up);
        break;
      }
      position += br_lead_in(ancestorRec, level);
      node_release(tree, ancestor);
      ancestor = up;
      ancestorRec = upRec;
    } else {
      position += br_lead_in(ancestorRec, level);
      break;
    }
  }
  node_release(tree, ancestor);
  if (status != 0) return status;
  *count = position;
  return 0;
}

// ---- Find ----

// Writes to *result the node at 0-based position among node's descendants of
// level l (node itself for its own level and position 0), 0 on every
// failure. ZOTREE_E_PARAM for a null result; ZOTREE_E_PATH when there is no
// node there (l above node's level included); pin and refresh failures.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeFindNode(ZoTree *tree, uint32_t node, uint32_t position,
                                                          uint32_t l, uint32_t *result) {
  if (!result) return ZOTREE_E_PARAM;
  *result = 0;
  uint8_t *rec = nullptr;
  int32_t status = node_pin(tree, node, &rec);
  if (status != 0) return status;
  uint32_t cur = node;
  uint32_t k = position;
  // Each round descends one level, so the walk ends within 256 rounds even
  // when a damaged list names an ancestor.
  for (;;) {
    uint32_t level = rec_level(rec);
    if (level < l || (level == l && k != 0)) {
      status = ZOTREE_E_PATH;
      break;
    }
    if (level == l) {
      *result = cur;
      break;
    }
    if (level == l + 1) {
      if (k < listed_children(rec)) {
        *result = br_child(rec, k);
      } else {
        status = ZOTREE_E_PATH;
      }
      break;
    }
    uint32_t next = 0;
    uint8_t *nextRec = nullptr;
    status = search_children(tree, cur, rec, l, &k, &next, &nextRec);
    if (status != 0) break;
    // A probe of a sound tree stands one level lower; one that does not
    // would let a damaged list walk in circles.
    if (rec_level(nextRec) >= level) {
      node_release(tree, next);
      status = ZOTREE_E_STALE;
      break;
    }
    node_release(tree, cur);
    cur = next;
    rec = nextRec;
  }
  node_release(tree, cur);
  return status;
}
