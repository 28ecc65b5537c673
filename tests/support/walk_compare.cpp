// Batch walks against single steps (support/walk_compare.h).
#include "support/walk_compare.h"

#include <sstream>

// Runs one walk over two trees, step by step on the first and through wvtreenWalk on the second,
// and describes the first batch where they differ. compare_walk has single_batch gather up to room
// nodes by repeated single_step calls, then asks the batch call for as many. Each side carries its
// own position forward, node here and cursor.node there, so a drift in either shows up.
// single_step ignores level and view for walks that take none, and answers an unknown walk with
// ZOTREE_E_PARAM, leaving next unwritten.
int32_t single_step(ZoTree *tree, uint32_t walk, uint32_t top, uint32_t level, const ZoTreeView *view,
                    uint32_t node, uint32_t *next) {
  switch (walk) {
  case WVTREEN_WALK_NEXT:
    return ZoTreeNextEx(tree, top, node, next);
  case WVTREEN_WALK_PREV:
    return ZoTreePrevEx(tree, top, node, next);
  case WVTREEN_WALK_NEXT_PEER:
    return ZoTreeNextPeerEx(tree, top, node, next);
  case WVTREEN_WALK_PREV_PEER:
    return ZoTreePrevPeerEx(tree, top, node, next);
  case WVTREEN_WALK_NEXT_PAGE:
    return ZoTreeNextPageEx(tree, top, node, next);
  case WVTREEN_WALK_PREV_PAGE:
    return ZoTreePrevPageEx(tree, top, node, next);
  case WVTREEN_WALK_NEXT_IN_LEVEL:
    return ZoTreeNextInLevelEx(tree, top, node, level, next);
  case WVTREEN_WALK_PREV_IN_LEVEL:
    return ZoTreePrevInLevelEx(tree, top, node, level, next);
  case WVTREEN_WALK_NEXT_VISIBLE_PEER:
    return ZoTreeNextVisiblePeerEx(tree, top, view, node, next);
  case WVTREEN_WALK_PREV_VISIBLE_PEER:
    return ZoTreePrevVisiblePeerEx(tree, top, view, node, next);
  case WVTREEN_WALK_NEXT_ROW:
    return ZoTreeNextRowEx(tree, top, view, node, next);
  case WVTREEN_WALK_PREV_ROW:
    return ZoTreePrevRowEx(tree, top, view, node, next);
  case WVTREEN_WALK_NEXT_COL:
    return ZoTreeNextColEx(tree, top, view, node, next);
  case WVTREEN_WALK_PREV_COL:
    return ZoTreePrevColEx(tree, top, view, node, next);
  default:
    return ZOTREE_E_PARAM;
  }
}

#if !defined(_WIN32)
namespace {

// One batch as the single steps give it: up to room nodes from *node.
int32_t single_batch(ZoTree *tree, const WalkPlan &plan, uint32_t *node, uint32_t room,
                     std::vector<uint32_t> *out) {
  out->clear();
  const wvtreenWalkCursor &c = plan.start;
  while (out->size() < room) {
    uint32_t next = 0;
    int32_t status = single_step(tree, c.walk, c.top, c.level, plan.view, *node, &next);
    // Nodes gathered before a failing step stay in out, and node stays at the last one reached, so
    // a further call retries the same step.
    if (status != 0 || next == 0) return status;
    out->push_back(next);
    *node = next;
  }
  return 0;
}

std::string nodes_text(const std::vector<uint32_t> &nodes) {
  std::ostringstream text;
  for (uint32_t n : nodes) text << ' ' << n;
  return text.str();
}

} // namespace

std::string compare_walk(ZoTree *single, ZoTree *batched, const WalkPlan &plan,
                         const std::function<void(uint32_t)> &between) {
  wvtreenWalkCursor cursor = plan.start;
  uint32_t node = cursor.node;
  uint32_t scramble = plan.scrambleSeed;
  bool ended = false;
  std::vector<uint32_t> expected, got;
  for (uint32_t call = 0; call < plan.calls; ++call) {
    // rooms must not be empty, as its size is the divisor here.
    uint32_t room = plan.rooms[call % plan.rooms.size()];
    // Hints may only speed the walk up, so junk in them must not change its result. Seed 1 gives
    // 1103527590 on call 1, hence hintParent 4310654 and hintSlot 4.
    if (scramble != 0 && call % 2 == 1) {
      scramble = scramble * 1103515245u + 12345u;
      cursor.hintParent = scramble >> 8;
      cursor.hintSlot = scramble % 7;
    }
    int32_t want = single_batch(single, plan, &node, room, &expected);
    got.assign(room, 0);
    uint32_t filled = 0;
    int32_t status = wvtreenWalk(batched, &cursor, plan.view, got.data(), room, &filled);
    got.resize(filled <= room ? filled : room);
    if (status != want || got != expected || cursor.node != node) {
      std::ostringstream why;
      why << "walk " << plan.start.walk << " top " << plan.start.top << " from " << plan.start.node
          << ", batch " << call << " (room " << room << "): single steps gave" << nodes_text(expected)
          << " status " << want << " ending at " << node << "; the batch gave" << nodes_text(got)
          << " status " << status << " ending at " << cursor.node;
      return why.str();
    }
    // Tested before ended is updated, so the repeat call is compared too. With rooms 2 and 3 and
    // five nodes, calls 0 and 1 come back full, call 2 is empty and call 3 repeats the end.
    if (ended) break;
    // A walk is over once a batch comes back short; one more call must
    // repeat its end.
    ended = filled < room;
    if (between) between(call);
  }
  return "";
}
#endif
