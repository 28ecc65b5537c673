// Batch walks (wvtreenWalk): many steps of one walk in one call, giving the
// nodes and the status that a loop of the single step would give.
//
// Why: a single step is stateless, so each one finds its node, the node's
// parent and the neighbour again, about six dependent loads. A batch keeps
// where it stands between its steps: the node reached, its parent (pinned)
// and its slot, each checked against the records when first read. A step
// along the parent's list is then one entry and one record.
//
// How a fast step stays the single step: it runs only where every check of
// the single step's fast form holds (a child names its parent, stands one
// level below it and hints its own slot; a parent lists the node at the
// slot its hint names), reads what that step reads and writes nothing.
// Anywhere else (a stale hint, a list in page blocks, the end of top's
// sub-tree, a damaged record, a row that ends its group the slow way) the
// batch takes the single step itself from the last node given and forgets
// where it stood, so the single step alone decides, with its refreshes,
// messages and damage reports. Nothing a fast step holds outlives the call:
// the cursor keeps the node and two hints, and the next call checks the
// hints against the records before it trusts them.
#include "navigate/steps.h"
#include "navigate/walks.h"
#include "store/child_list.h"
#include "store/node_access.h"
#include "store/record.h"
#include "store/view.h"
#include "wvtreen.h"

// Native only: the DLL's table holds the 72 functions alone.
#if !defined(_WIN32)

namespace {

// ---- Where the walk stands ----

// A node whose place is checked: its record names parent, it stands one
// level below, and parent's plain list holds it at slot. The parent stays
// pinned while the spot is held.
struct Spot {
  uint32_t node;
  uint8_t *record; // node's, when known: read in this call, which edits nothing
  uint32_t level;
  uint32_t children; // node's listed children
  uint32_t slot;
  uint32_t parent; // 0: no spot held
  uint8_t *parentRecord;
  uint32_t peers; // parent's listed children
};

void spot_drop(ZoTree *tree, Spot *spot) {
  if (spot->parent != 0) node_release(tree, spot->parent);
  spot->parent = 0;
}

// A parent whose list a spot may walk: a branch with its list in its
// record (a list in page blocks keeps locators, not slots, in its pages).
bool plain_parent(const uint8_t *record) { return rec_is_branch(record) && !br_in_blocks(record); }

// The child at slot (below the list's length) of the pinned plain branch
// parentRecord, when its record says so: the single step's fast check
// (child_step_fast). Its level and children go to *child; the parent
// fields are left alone.
bool child_checked(ZoTree *tree, const uint8_t *parentRecord, uint32_t slot, Spot *child) {
  uint32_t index = br_child(parentRecord, slot);
  uint8_t *record = child_pin_fast(tree, rec_index(parentRecord), rec_level(parentRecord), index, slot);
  if (!record) return false;
  child->node = index;
  child->record = record;
  child->level = rec_level(record);
  child->children = listed_children(record);
  child->slot = slot;
  node_release(tree, index);
  return true;
}

// The node fields of the spot from child, as child_checked filled them.
// Field by field: a copy of the whole struct reads the fields just written
// in wider loads, which wait for the stores to retire.
void spot_take(Spot *spot, const Spot &child) {
  spot->node = child.node;
  spot->record = child.record;
  spot->level = child.level;
  spot->children = child.children;
  spot->slot = child.slot;
}

// Makes child, a checked child of parent (pinned by the caller as record),
// the spot; the old parent's pin goes.
void spot_enter(ZoTree *tree, Spot *spot, const Spot &child, uint32_t parent, uint8_t *record) {
  uint32_t old = spot->parent;
  spot_take(spot, child);
  spot->parent = parent;
  spot->parentRecord = record;
  spot->peers = listed_children(record);
  if (old != 0) node_release(tree, old);
}

// Moves the spot to the peer at slot of its own parent.
bool spot_along(ZoTree *tree, Spot *spot, uint32_t slot) {
  Spot peer;
  if (!child_checked(tree, spot->parentRecord, slot, &peer)) return false;
  spot_take(spot, peer);
  return true;
}

// Makes node the spot when its record and its parent's agree on its place:
// the parent lists it at the slot its own hint names (the single step's
// fast check). With hintParent and hintSlot, the cursor's hints, they must
// agree too. False, with no spot held, otherwise.
bool spot_find(ZoTree *tree, uint32_t node, uint32_t hintParent, uint32_t hintSlot, Spot *spot) {
  spot->parent = 0;
  if (!tree || !tree->nodeTable || !fast_forms_on(tree) || node == 0) return false;
  uint8_t *record = node_pin_in_table(tree, node);
  if (!record) return false;
  Spot found;
  found.node = node;
  found.record = record;
  found.level = rec_level(record);
  found.children = listed_children(record);
  found.slot = rec_slot_hint(record);
  uint32_t parent = rec_parent(record);
  node_release(tree, node);
  if (parent == 0 || parent != hintParent || found.slot != hintSlot) return false;
  uint8_t *parentRecord = node_pin_in_table(tree, parent);
  if (!parentRecord) return false;
  if (rec_level(parentRecord) == found.level + 1 && slot_hint_names(parentRecord, found.slot, node)) {
    spot_enter(tree, spot, found, parent, parentRecord);
    return true;
  }
  node_release(tree, parent);
  return false;
}

// The spot for node found from its own records alone (no cursor hints).
bool spot_find_own(ZoTree *tree, uint32_t node, Spot *spot) {
  spot->parent = 0;
  if (!tree || !tree->nodeTable || !fast_forms_on(tree) || node == 0) return false;
  uint8_t *record = node_pin_in_table(tree, node);
  if (!record) return false;
  uint32_t parent = rec_parent(record);
  uint32_t hint = rec_slot_hint(record);
  node_release(tree, node);
  return spot_find(tree, node, parent, hint, spot);
}

// ---- Fast steps: true with spot on the node reached ----

// The first child of the spot's node: the spot moves down into its list.
bool spot_down(ZoTree *tree, Spot *spot, bool last) {
  uint8_t *record = spot->record;
  if (record)
    node_pin_record(tree, record);
  else
    record = node_pin_in_table(tree, spot->node);
  if (!record) return false;
  Spot child;
  uint32_t count = listed_children(record);
  if (count != 0 && plain_parent(record) && child_checked(tree, record, last ? count - 1 : 0, &child)) {
    spot_enter(tree, spot, child, spot->node, record);
    return true;
  }
  node_release(tree, spot->node);
  return false;
}

// The place of the branch at (its record atRecord) in its parent's plain
// list, checked as the peer step's slot lookup checks it: the parent into
// *up, pinned, with its record, and at's slot into *slot. False, with
// nothing pinned, when at has no parent or the parent does not list it at
// the slot its hint names.
bool place_in_parent(ZoTree *tree, uint32_t at, const uint8_t *atRecord, uint32_t *up, uint8_t **upRecord,
                     uint32_t *slot) {
  *up = rec_parent(atRecord);
  *slot = rec_slot_hint(atRecord);
  if (*up == 0) return false;
  *upRecord = node_pin_in_table(tree, *up);
  if (!*upRecord) return false;
  const uint8_t *record = *upRecord;
  if (rec_level(record) == rec_level(atRecord) + 1u && slot_hint_names(record, *slot, at)) return true;
  node_release(tree, *up);
  return false;
}

// From the spot's parent (not top) up to the nearest ancestor with a next
// peer, and to that peer: the climb of the pre-order successor. Each
// ancestor's place is checked as the peer step's slot lookup checks it.
bool spot_climb_next(ZoTree *tree, uint32_t top, Spot *spot) {
  uint32_t at = spot->parent;
  uint8_t *atRecord = spot->parentRecord;
  // Every round rises a level (each parent is checked one level up), so
  // the climb ends within the levels.
  for (uint32_t round = 0; round < kLevelCount; ++round) {
    if (at == top) return false;
    uint32_t up = 0, slot = 0;
    uint8_t *upRecord = nullptr;
    if (!place_in_parent(tree, at, atRecord, &up, &upRecord, &slot)) return false;
    if (slot + 1 < listed_children(upRecord)) {
      Spot peer;
      bool stepped = child_checked(tree, upRecord, slot + 1, &peer);
      if (stepped) spot_enter(tree, spot, peer, up, upRecord);
      if (!stepped) node_release(tree, up);
      return stepped;
    }
    // No next peer here: the spot's pin moves up with the climb.
    spot->parent = up;
    spot->parentRecord = upRecord;
    node_release(tree, at);
    at = up;
    atRecord = upRecord;
  }
  return false;
}

// The pre-order successor.
bool fast_next(ZoTree *tree, uint32_t top, Spot *spot) {
  if (spot->children != 0) return spot_down(tree, spot, false);
  if (spot->node == top) return false;
  if (spot->slot + 1 < spot->peers) return spot_along(tree, spot, spot->slot + 1);
  return spot_climb_next(tree, top, spot);
}

// The pre-order predecessor: the last node of the previous peer's sub-tree,
// else the parent (whose own place is then looked up afresh).
bool fast_prev(ZoTree *tree, uint32_t top, Spot *spot) {
  if (spot->node == top) return false;
  if (spot->slot == 0) {
    uint32_t parent = spot->parent;
    spot_drop(tree, spot);
    if (!spot_find_own(tree, parent, spot)) {
      spot->node = parent; // the answer, with no place known
      spot->record = nullptr;
      return true;
    }
    return true;
  }
  if (!spot_along(tree, spot, spot->slot - 1)) return false;
  // Down through last children, each a checked step down.
  for (uint32_t round = 0; spot->children != 0; ++round) {
    if (round == kLevelCount || !spot_down(tree, spot, true)) return false;
  }
  return true;
}

// The next (or previous) peer within the spot's parent.
bool fast_peer(ZoTree *tree, uint32_t top, Spot *spot, bool forward) {
  if (spot->node == top) return false;
  if (forward) return spot->slot + 1 < spot->peers && spot_along(tree, spot, spot->slot + 1);
  return spot->slot != 0 && spot_along(tree, spot, spot->slot - 1);
}

// ---- Rows under the root ----
// With the root as top, a page's group is its parent and its number there
// is its slot, so the next row of pages is an entry of the parent's list.

bool collapsed_shown(const ZoTreeView *view, uint32_t index, uint32_t level) {
  return level != 0 && level_shown(view, level) && view_collapsed(view, index);
}

// The next row after a page's: the entry of its level-1 parent that starts
// the next row; after the group's last row, the parent's next peer when
// that is a shown branch. Levels 0 and 1 are shown.
bool fast_next_page_row(ZoTree *tree, const ZoTreeView *view, Spot *spot) {
  const uint8_t *parentRecord = spot->parentRecord;
  if (rec_level(parentRecord) != 1 || spot->node == 1 || !level_shown(view, 0)) return false;
  uint32_t width = view->pagesPerRow;
  uint32_t next = (spot->slot / width + 1) * width;
  if (next < spot->peers) return spot_along(tree, spot, next);
  // The group's last row: its last page, found by the group's page count
  // (which must name its list's end), then the group's own next peer.
  Spot last;
  if (spot->parent == 1 || br_level_count(parentRecord, 0) != spot->peers ||
      !child_checked(tree, parentRecord, spot->peers - 1, &last) || last.node == 1)
    return false;
  uint32_t up = 0, slot = 0;
  uint8_t *upRecord = nullptr;
  if (!place_in_parent(tree, spot->parent, parentRecord, &up, &upRecord, &slot)) return false;
  Spot peer;
  bool found = slot + 1 < listed_children(upRecord) && child_checked(tree, upRecord, slot + 1, &peer) &&
               level_shown(view, peer.level);
  if (!found) {
    node_release(tree, up);
    return false;
  }
  spot_enter(tree, spot, peer, up, upRecord);
  return true;
}

// The next row with the root as top: from a page, as above; from an
// expanded shown branch, its first child when that is shown.
bool fast_next_row(ZoTree *tree, const ZoTreeView *view, Spot *spot) {
  if (spot->level == 0) return fast_next_page_row(tree, view, spot);
  if (spot->children == 0 || collapsed_shown(view, spot->node, spot->level)) return false;
  if (!spot_down(tree, spot, false)) return false;
  // A hidden first child: the single step walks on from there.
  return level_shown(view, spot->level);
}

// ---- Runs along one list ----
// A run is the common case of a long walk: the next node is the entry
// stride slots on in the same list (a page's next page, a peer, the next
// row of a group), for as many entries as the room holds. Each entry is
// checked as child_checked checks it, but no entry's loads wait for the one
// before, so a run costs about one record's latency per entry rather than
// a chain of them.

// How a walk runs along its spot's list, if it can: the step between
// entries (0: no run) and its direction.
struct RunShape {
  uint32_t stride; // slots between entries; 0: the walk takes no runs here
  bool forward;
};

// Entries of the spot's list from its slot on, stride apart in the run's
// direction, into out (at most room), while each passes the checks of a
// step down; the spot moves to the last one written. A run stops before
// stepping from top (the single step decides what lies past it).
// Entries a run looks ahead to ask for their records early.
constexpr uint32_t kPrefetchAhead = 8;

// out is restrict: the caller's array is no part of the tree, and without
// the promise every store to it would reload the table and the list.
uint32_t spot_run(ZoTree *tree, uint32_t top, Spot *spot, RunShape run, uint32_t *__restrict out,
                  uint32_t room) {
  const uint8_t *parentRecord = spot->parentRecord;
  // The spot's parent is a plain list (plain_parent), and a run writes
  // nothing, so the list stays where br_children finds it once.
  const uint8_t *list = br_children(parentRecord);
  const uint32_t parent = rec_index(parentRecord);
  const uint32_t parentLevel = rec_level(parentRecord);
  const uint32_t peers = spot->peers;
  uint32_t slot = spot->slot, node = spot->node, count = 0;
  // The first entry rounds down to the stride (a row's first page); the
  // rest follow by the stride, with no division between two entries.
  // Slots stay below 2^16 + 2^16, so the sums cannot wrap.
  uint32_t next = run.forward ? (slot / run.stride + 1) * run.stride : slot - run.stride;
  for (; count < room && node != top; next = run.forward ? next + run.stride : next - run.stride) {
    if (run.forward ? next >= peers : slot < run.stride) break;
    // The record kPrefetchAhead entries on is asked for now: in a tree
    // larger than the caches each entry's record is a miss, and the run
    // would otherwise wait for them one at a time.
    uint64_t ahead = run.forward ? uint64_t(next) + kPrefetchAhead * run.stride
                                 : uint64_t(next) - kPrefetchAhead * run.stride;
    if (ahead < peers) node_prefetch(tree, get_u32(list + 4 * uint32_t(ahead)));
    uint32_t index = 0;
    uint8_t level = 0;
    if (!child_step_fast(tree, parent, parentLevel, get_u32(list + 4 * next), next, &index, &level)) break;
    out[count++] = index;
    node = index;
    slot = next;
  }
  if (count != 0) {
    spot->node = node;
    spot->record = nullptr; // not kept: a page's is not needed again
    spot->slot = slot;
    spot->children = 0; // a run of pre-order or page steps holds pages only
  }
  return count;
}

// ---- The walk ----

struct Walk {
  ZoTree *tree;
  const wvtreenWalkCursor *cursor;
  const ZoTreeView *view;
};

bool needs_view(uint32_t walk) { return walk >= WVTREEN_WALK_NEXT_VISIBLE_PEER; }
// Walks with fast steps, which keep a spot.
bool keeps_spot(uint32_t walk) { return walk <= WVTREEN_WALK_PREV_PAGE || walk == WVTREEN_WALK_NEXT_ROW; }
bool forward_walk(uint32_t walk) { return walk % 2 == 1; }

// The single step of the walk from node.
int32_t full_step(const Walk &w, uint32_t node, uint32_t *next) {
  ZoTree *tree = w.tree;
  uint32_t top = w.cursor->top;
  bool forward = forward_walk(w.cursor->walk);
  switch (w.cursor->walk) {
  case WVTREEN_WALK_NEXT:
    return next_step(tree, top, node, next);
  case WVTREEN_WALK_PREV:
    return prev_step(tree, top, node, next);
  case WVTREEN_WALK_NEXT_PEER:
  case WVTREEN_WALK_PREV_PEER:
    return peer_step(tree, top, node, forward ? +1 : -1, next);
  case WVTREEN_WALK_NEXT_PAGE:
  case WVTREEN_WALK_PREV_PAGE:
    return step_page(tree, top, node, forward, next);
  case WVTREEN_WALK_NEXT_IN_LEVEL:
  case WVTREEN_WALK_PREV_IN_LEVEL:
    return step_in_level(tree, top, node, w.cursor->level, forward, next);
  case WVTREEN_WALK_NEXT_VISIBLE_PEER:
  case WVTREEN_WALK_PREV_VISIBLE_PEER:
    return step_visible_peer(tree, top, w.view, node, forward, next);
  case WVTREEN_WALK_NEXT_ROW:
  case WVTREEN_WALK_PREV_ROW:
    return step_row(tree, top, w.view, node, forward, next);
  default:
    return step_column(tree, top, w.view, node, forward, next);
  }
}

// The level of *next, the node just reached, when level is not null: the
// spot's when it is held there, else read. A failed read sets *next to 0 and
// is returned.
int32_t reached_level(ZoTree *tree, const Spot &spot, uint32_t *next, uint32_t *level) {
  if (!level) return 0;
  if (spot.parent != 0) {
    *level = spot.level;
    return 0;
  }
  NodeSummary reached = {};
  int32_t status = node_read(tree, *next, &reached);
  *level = reached.level;
  if (status != 0) *next = 0;
  return status;
}

// One fast pre-order step, or the single step when it does not apply; the
// spot is found afresh after a single step. *level, when level is not null,
// receives the level reached (the page walks read it, as their step does).
int32_t preorder_step(const Walk &w, bool forward, Spot *spot, uint32_t node, uint32_t *next,
                      uint32_t *level) {
  uint32_t top = w.cursor->top;
  if (spot->parent != 0 && (forward ? fast_next(w.tree, top, spot) : fast_prev(w.tree, top, spot))) {
    *next = spot->node;
    return reached_level(w.tree, *spot, next, level);
  }
  spot_drop(w.tree, spot);
  int32_t status = forward ? next_step(w.tree, top, node, next) : prev_step(w.tree, top, node, next);
  if (status != 0) return status;
  spot_find_own(w.tree, *next, spot);
  return reached_level(w.tree, *spot, next, level);
}

// The next page as step_page finds it: pre-order steps until a page, no
// more than the walk budget of them.
int32_t page_step_batch(const Walk &w, bool forward, Spot *spot, uint32_t node, uint32_t *next) {
  uint32_t cur = node;
  for (uint32_t budget = node_walk_budget(w.tree); budget != 0; --budget) {
    uint32_t level = 0;
    int32_t status = preorder_step(w, forward, spot, cur, &cur, &level);
    if (status != 0) {
      *next = 0;
      return status;
    }
    if (level == 0) {
      *next = cur;
      return 0;
    }
  }
  *next = 0;
  spot_drop(w.tree, spot);
  return step_page(w.tree, w.cursor->top, node, forward, next);
}

// The run the walk may take from its spot: pre-order and page walks along
// a list of pages (a page's next node is its next peer), peer walks along
// any list, and with the root as top row walks along a group's rows.
RunShape run_shape(const Walk &w, const Spot &spot) {
  uint32_t walk = w.cursor->walk;
  bool pages = rec_level(spot.parentRecord) == 1;
  switch (walk) {
  case WVTREEN_WALK_NEXT:
  case WVTREEN_WALK_PREV:
  case WVTREEN_WALK_NEXT_PAGE:
  case WVTREEN_WALK_PREV_PAGE:
    return {pages ? 1u : 0u, forward_walk(walk)};
  case WVTREEN_WALK_NEXT_PEER:
  case WVTREEN_WALK_PREV_PEER:
    return {1u, forward_walk(walk)};
  case WVTREEN_WALK_NEXT_ROW:
    return {pages && w.cursor->top == 1 && level_shown(w.view, 0) ? uint32_t(w.view->pagesPerRow) : 0u, true};
  default:
    return {0, true};
  }
}

// One step of the walk, fast where it can be.
int32_t walk_step(const Walk &w, Spot *spot, uint32_t node, uint32_t *next) {
  uint32_t walk = w.cursor->walk;
  bool forward = forward_walk(walk);
  switch (walk) {
  case WVTREEN_WALK_NEXT:
  case WVTREEN_WALK_PREV:
    return preorder_step(w, forward, spot, node, next, nullptr);
  case WVTREEN_WALK_NEXT_PAGE:
  case WVTREEN_WALK_PREV_PAGE:
    return page_step_batch(w, forward, spot, node, next);
  case WVTREEN_WALK_NEXT_PEER:
  case WVTREEN_WALK_PREV_PEER:
    if (spot->parent != 0 && fast_peer(w.tree, w.cursor->top, spot, forward)) {
      *next = spot->node;
      return 0;
    }
    break;
  case WVTREEN_WALK_NEXT_ROW:
    if (w.cursor->top == 1 && spot->parent != 0 && fast_next_row(w.tree, w.view, spot)) {
      *next = spot->node;
      return 0;
    }
    break;
  default:
    break;
  }
  spot_drop(w.tree, spot);
  int32_t status = full_step(w, node, next);
  if (status == 0 && *next != 0 && keeps_spot(walk)) spot_find_own(w.tree, *next, spot);
  return status;
}

int32_t walk_batch(ZoTree *tree, wvtreenWalkCursor *cursor, const ZoTreeView *view, uint32_t *nodes,
                   uint32_t room, uint32_t *filled) {
  Walk w = {tree, cursor, view};
  Spot spot;
  spot.parent = 0;
  spot.record = nullptr;
  uint32_t cur = cursor->node;
  if (room != 0 && keeps_spot(cursor->walk))
    spot_find(tree, cur, cursor->hintParent, cursor->hintSlot, &spot);
  int32_t status = 0;
  uint32_t count = 0;
  while (count < room) {
    if (spot.parent != 0) {
      RunShape run = run_shape(w, spot);
      uint32_t taken =
          run.stride != 0 ? spot_run(tree, cursor->top, &spot, run, nodes + count, room - count) : 0;
      if (taken != 0) {
        count += taken;
        cur = spot.node;
        continue;
      }
    }
    uint32_t next = 0;
    status = walk_step(w, &spot, cur, &next);
    if (status != 0 || next == 0) break;
    nodes[count++] = next;
    cur = next;
  }
  cursor->node = cur;
  cursor->hintParent = spot.parent;
  cursor->hintSlot = spot.parent != 0 ? spot.slot : 0;
  spot_drop(tree, &spot);
  *filled = count;
  return status;
}

} // namespace

// ---- Export ----

// walk_batch, after the checks of the C contract.
extern "C" WVTREEN_API int32_t wvtreenWalk(ZoTree *tree, wvtreenWalkCursor *cursor, const ZoTreeView *view,
                                           uint32_t *nodes, uint32_t room, uint32_t *filled) {
  if (!filled) return ZOTREE_E_PARAM;
  *filled = 0;
  if (!cursor || (!nodes && room != 0)) return ZOTREE_E_PARAM;
  uint32_t walk = cursor->walk;
  if (walk < WVTREEN_WALK_NEXT || walk > WVTREEN_WALK_PREV_COL) return ZOTREE_E_PARAM;
  if (needs_view(walk) && !view) return ZOTREE_E_PARAM;
  if (walk >= WVTREEN_WALK_NEXT_ROW && view->pagesPerRow == 0) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return walk_batch(tree, cursor, view, nodes, room, filled);
}

#endif
