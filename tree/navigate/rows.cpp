// Row and column steps: the tree as a client displays it, one shown branch
// to a row and pagesPerRow pages side by side, derived on every call from the
// tree and the caller's view. Nothing about rows is stored.
//
// Pages are cut into rows per group node (the page's parent under the root,
// else its ancestor of the lowest shown level below the top node). A row of
// pages is reached by computing its first page number and asking the
// position index for that page, never by stepping page by page, so a row step
// costs a handful of pins whatever the size of the group. A collapsed shown
// branch is skipped as a whole by climbing to the next peer.
//
// Each step keeps at most one node pinned and reads what it needs of a
// record into locals before it calls any other step. Every status but 0 is
// a failure: a pin whose root creation a client refused may give a positive
// one, with no record behind it.
#include <cstdint>

#include "navigate/steps.h"
#include "navigate/walks.h"
#include "position/find_count.h"
#include "position/refresh.h"
#include "store/counts.h"
#include "store/damage.h"
#include "store/node_access.h"
#include "store/record.h"
#include "store/view.h"
#include "wvtreen.h"

namespace {

// ---- View rules ----

// A shown branch with a byte in nodeFlags whose expanded bit is clear. A
// branch without a byte, or of a hidden level, counts as expanded.
bool collapsed_shown(const ZoTreeView *view, uint32_t index, uint32_t level) {
  return level != 0 && level_shown(view, level) && view_collapsed(view, index);
}

// ---- Tree steps ----

// The first node after the whole sub-tree of node in pre-order, within top:
// the next peer of node or of its nearest ancestor below top that has one.
// ZOTREE_E_PATH past the end of top's sub-tree; ZOTREE_E_STALE when a parent
// is not one level above its child (which also bounds the climb); peer-step
// and node access failures.
int32_t next_past_subtree(ZoTree *tree, uint32_t top, NodeSummary node, uint32_t *next) {
  for (;;) {
    int32_t status = peer_step(tree, top, node.index, +1, next);
    if (status != kWalkEnd) return status;
    if (node.parent == 0 || node.index == top) return kWalkEnd;
    uint32_t childLevel = node.level;
    status = node_read(tree, node.parent, &node);
    if (status != 0) return status;
    if (node.level != childLevel + 1) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  }
}

// The last node in pre-order of from's sub-tree as the view shows it: the
// descent takes the last child until a page, an empty branch or a collapsed
// shown branch. Each step down is checked, which bounds the descent by the
// levels. Node access and checked-step failures.
int32_t last_shown_descendant(ZoTree *tree, const ZoTreeView *view, uint32_t from, NodeSummary *last) {
  int32_t status = node_read(tree, from, last);
  if (status != 0) return status;
  while (last->childCount != 0 && !collapsed_shown(view, last->index, last->level)) {
    uint32_t child = 0;
    status = child_at_slot(tree, last->index, last->childCount - 1, &child);
    if (status != 0) return status;
    status = node_read(tree, child, last);
    if (status != 0) return status;
  }
  return 0;
}

// ---- Groups of pages ----

// The group a page's row is counted in.
struct PageGroup {
  uint32_t node;       // the page's ancestor of the group level
  uint32_t pageNumber; // the page's 0-based number among the group's pages
};

// Finds the group node and page number of page, whose parent is given.
// Under the root the group is the parent; under another top node it is the
// ancestor of the lowest level below top that the view shows (top's level
// when none is). Node access, parent-step and count failures.
int32_t find_group(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t page, uint32_t parent,
                   PageGroup *group) {
  uint32_t groupNode = parent;
  uint32_t groupLevel = 1;
  if (top != 1) {
    NodeSummary topNode;
    int32_t status = node_read(tree, top, &topNode);
    if (status != 0) return status;
    while (groupLevel < topNode.level && !level_shown(view, groupLevel)) {
      status = parent_step(tree, top, groupNode, &groupNode);
      if (status != 0) return status;
      ++groupLevel;
    }
  }
  group->node = groupNode;
  return node_count(tree, page, int32_t(groupLevel), &group->pageNumber);
}

// ---- Row steps ----

// The node after cur (a branch) from which the next row is sought: past the
// whole sub-tree of a collapsed shown branch, else its pre-order successor.
int32_t next_after_branch(ZoTree *tree, uint32_t top, const ZoTreeView *view, const NodeSummary &cur,
                          uint32_t *next) {
  if (!collapsed_shown(view, cur.index, cur.level) && cur.childCount != 0) {
    return child_at_slot(tree, cur.index, 0, next);
  }
  return next_past_subtree(tree, top, cur, next);
}

// The node after the row of cur (a page, not top): the first page of the
// next row of its group, or, from the group's last row, the node after the
// group's last page. With level 0 hidden no page row can be the answer, so
// the walk goes straight to the group's end.
int32_t next_after_page(ZoTree *tree, uint32_t top, const ZoTreeView *view, const NodeSummary &cur,
                        uint32_t *next) {
  PageGroup group;
  int32_t status = find_group(tree, top, view, cur.index, cur.parent, &group);
  if (status != 0) return status;
  if (level_shown(view, 0)) {
    uint32_t width = view->pagesPerRow;
    status = find_node_checked(tree, group.node, (group.pageNumber / width + 1) * width, 0, next);
    if (status != kWalkEnd) return status;
  }
  uint32_t pages = 0;
  status = level_total(tree, group.node, 0, &pages);
  if (status != 0) return status;
  uint32_t lastPage = 0;
  status = find_node_checked(tree, group.node, pages - 1, 0, &lastPage);
  if (status != 0) return status;
  NodeSummary last;
  status = node_read(tree, lastPage, &last);
  if (status != 0) return status;
  return next_past_subtree(tree, top, last, next);
}

// Next row: walks forward from node until a node of a shown level. *row is 0
// when node is a page that is itself top. ZOTREE_E_PATH at the end of top's
// sub-tree; ZOTREE_E_STALE for a walk longer than the tree; step, find and
// access failures.
int32_t next_row(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, uint32_t *row) {
  NodeSummary cur;
  int32_t status = node_read(tree, node, &cur);
  if (status != 0) return status;
  // Each round moves on to a node not met before, in a sound tree; lying
  // counts could send the jumps between rows back and forth.
  for (uint32_t budget = node_walk_budget(tree); budget != 0; --budget) {
    uint32_t next = 0;
    if (cur.level != 0) {
      status = next_after_branch(tree, top, view, cur, &next);
    } else if (cur.index == top) {
      *row = 0; // a single page has no other row
      return 0;
    } else {
      status = next_after_page(tree, top, view, cur, &next);
    }
    if (status != 0) return status;
    status = node_read(tree, next, &cur);
    if (status != 0) return status;
    if (level_shown(view, cur.level)) {
      *row = next;
      return 0;
    }
  }
  return WVTREEN_DAMAGED(ZOTREE_E_STALE);
}

// The node before cur (a branch): the last node, as the view shows it, of
// the previous peer's sub-tree, else cur's parent within top.
int32_t prev_before_branch(ZoTree *tree, uint32_t top, const ZoTreeView *view, const NodeSummary &cur,
                           NodeSummary *prev) {
  uint32_t peer = 0;
  int32_t status = peer_step(tree, top, cur.index, -1, &peer);
  if (status == 0) return last_shown_descendant(tree, view, peer, prev);
  if (status != kWalkEnd) return status;
  if (cur.index == top || cur.parent == 0) return kWalkEnd;
  return node_read(tree, cur.parent, prev);
}

// The node before the row of cur (a page, not top): the first page of the
// previous row of its group, or the group node itself before the first row.
// With level 0 hidden that is always the group node.
int32_t prev_before_page(ZoTree *tree, uint32_t top, const ZoTreeView *view, const NodeSummary &cur,
                         NodeSummary *prev) {
  PageGroup group;
  int32_t status = find_group(tree, top, view, cur.index, cur.parent, &group);
  if (status != 0) return status;
  uint32_t width = view->pagesPerRow;
  uint32_t rowNumber = group.pageNumber / width;
  uint32_t before = group.node;
  if (rowNumber != 0 && level_shown(view, 0)) {
    status = find_node_checked(tree, group.node, (rowNumber - 1) * width, 0, &before);
    if (status != 0) return status;
  }
  return node_read(tree, before, prev);
}

// The first page of the row of page: the page of its group numbered at the
// start of that row.
int32_t first_of_row(ZoTree *tree, uint32_t top, const ZoTreeView *view, const NodeSummary &page,
                     uint32_t *first) {
  PageGroup group;
  int32_t status = find_group(tree, top, view, page.index, page.parent, &group);
  if (status != 0) return status;
  uint32_t width = view->pagesPerRow;
  return find_node_checked(tree, group.node, group.pageNumber / width * width, 0, first);
}

// Previous row: walks back from node until a node of a shown level; a page
// reached from a branch names its row by the row's first page. *row is 0
// when node is a page that is itself top. ZOTREE_E_PATH before the first row
// of top's sub-tree; ZOTREE_E_STALE for a walk longer than the tree; step,
// find and access failures.
int32_t prev_row(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, uint32_t *row) {
  NodeSummary cur;
  int32_t status = node_read(tree, node, &cur);
  if (status != 0) return status;
  for (uint32_t budget = node_walk_budget(tree); budget != 0; --budget) {
    NodeSummary prev;
    bool fromBranch = cur.level != 0;
    if (fromBranch) {
      status = prev_before_branch(tree, top, view, cur, &prev);
    } else if (cur.index == top) {
      *row = 0;
      return 0;
    } else {
      status = prev_before_page(tree, top, view, cur, &prev);
    }
    if (status != 0) return status;
    if (level_shown(view, prev.level)) {
      if (prev.level != 0 || !fromBranch) {
        *row = prev.index;
        return 0;
      }
      return first_of_row(tree, top, view, prev, row);
    }
    cur = prev;
  }
  return WVTREEN_DAMAGED(ZOTREE_E_STALE);
}

// ---- Column steps ----

// The page beside node in its row: the next one when forward, else the
// previous one. ZOTREE_E_PATH for a branch, for top itself, and at the end
// or start of a row; find, count and access failures.
int32_t column_step(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, bool forward,
                    uint32_t *page) {
  NodeSummary cur;
  int32_t status = node_read(tree, node, &cur);
  if (status != 0) return status;
  if (cur.level != 0 || node == top) return kWalkEnd;
  PageGroup group;
  status = find_group(tree, top, view, node, cur.parent, &group);
  if (status != 0) return status;
  uint32_t width = view->pagesPerRow;
  uint32_t number = group.pageNumber;
  if (forward ? (number + 1) % width == 0 : number % width == 0) return kWalkEnd;
  return find_node_checked(tree, group.node, forward ? number + 1 : number - 1, 0, page);
}

// ---- Export plumbing ----

using RowStep = int32_t (*)(ZoTree *, uint32_t, const ZoTreeView *, uint32_t, uint32_t *);

// Checks the arguments every row and column export shares, runs step and
// writes its node, or 0 on every failure. ZOTREE_E_PARAM for a null result,
// a null view or a view with no pages per row, before anything else.
int32_t run_step(RowStep step, ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node,
                 uint32_t *result) {
  if (result == nullptr) return ZOTREE_E_PARAM;
  *result = 0;
  if (view == nullptr || view->pagesPerRow == 0) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  uint32_t found = 0;
  int32_t status = step(tree, top, view, node, &found);
  if (status == 0) *result = found;
  return status;
}

int32_t next_col(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, uint32_t *page) {
  return column_step(tree, top, view, node, true, page);
}

int32_t prev_col(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, uint32_t *page) {
  return column_step(tree, top, view, node, false, page);
}

} // namespace

int32_t step_row(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, bool forward,
                 uint32_t *result) {
  *result = 0;
  uint32_t found = 0;
  int32_t status = (forward ? next_row : prev_row)(tree, top, view, node, &found);
  if (status == 0) *result = found;
  return status;
}

int32_t step_column(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t node, bool forward,
                    uint32_t *result) {
  *result = 0;
  uint32_t found = 0;
  int32_t status = column_step(tree, top, view, node, forward, &found);
  if (status == 0) *result = found;
  return status;
}

// ---- Exports ----

// The row after node's within top, as view shows the tree (next_row).
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextRowEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                           uint32_t node, uint32_t *result) {
  return run_step(next_row, tree, top, view, node, result);
}

// ZoTreeNextRowEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextRow(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                         uint32_t *result) {
  return ZoTreeNextRowEx(tree, 1, view, node, result);
}

// The row before node's within top, as view shows the tree (prev_row).
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevRowEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                           uint32_t node, uint32_t *result) {
  return run_step(prev_row, tree, top, view, node, result);
}

// ZoTreePrevRowEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevRow(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                         uint32_t *result) {
  return ZoTreePrevRowEx(tree, 1, view, node, result);
}

// The page after node in its row within top (column_step).
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextColEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                           uint32_t node, uint32_t *result) {
  return run_step(next_col, tree, top, view, node, result);
}

// ZoTreeNextColEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextCol(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                         uint32_t *result) {
  return ZoTreeNextColEx(tree, 1, view, node, result);
}

// The page before node in its row within top (column_step).
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevColEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                           uint32_t node, uint32_t *result) {
  return run_step(prev_col, tree, top, view, node, result);
}

// ZoTreePrevColEx with top 1.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevCol(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                         uint32_t *result) {
  return ZoTreePrevColEx(tree, 1, view, node, result);
}
