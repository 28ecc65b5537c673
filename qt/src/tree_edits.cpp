// TreeModel's edits. Each library call is announced before it runs: the
// rows it will change are worked out from the tree's counts and slots, the
// begin signal goes out, the call runs, and the end signal follows. What
// cannot be foreseen is not announced: such a call runs alone, and should
// it change anything after all, the model is reset. A call that does other
// than announced ends its announcement and resets the model too.
//
// Equal and lower adds are one call of the C++ layer's add (a lower add
// brings its chain of intermediates as one new row). A higher add changes
// several lists, so it is carried out as the add does it, one level at a
// time: each new branch is placed after the ancestor it follows (an insert)
// and then takes that ancestor's later children (a move).
#include "wvtreen_qt.hpp"

#include <algorithm>

namespace wvtreen::qt {

void TreeModel::resetAfterMismatch() {
  beginResetModel();
  dropped_.clear();
  pageLists_.clear();
  touched_.clear();
  endResetModel();
}

// ---- Single calls ----

// Places node after ref (equal levels) or first below ref (lower): one new
// row of one list.
int32_t TreeModel::insertStep(uint32_t ref, uint32_t node) {
  std::error_code ec;
  uint32_t parent = ref;
  int row = 0;
  bool equal = level(node) == level(ref);
  if (!inTree(ref)) { // a branch being built outside: nothing shown changes
    tree_.add(ref, node, ec);
    return ec.value();
  }
  bool foreseen = !equal || placeOf(ref, &parent, &row);
  if (!foreseen) {
    tree_.add(ref, node, ec);
    if (!ec) resetAfterMismatch();
    return ec.value();
  }
  if (equal) ++row;
  const uint32_t before = childCount(parent);
  beginInsertRows(parentIndex(parent), row, row);
  tree_.add(ref, node, ec);
  const bool asAnnounced =
      !ec && childCount(parent) == before + 1 && (!equal || childAt(parent, row) == node);
  endInsertRows();
  if (!asAnnounced) resetAfterMismatch();
  touched_.insert(parent);
  return ec.value();
}

int32_t TreeModel::moveStep(uint32_t dest, uint32_t src, uint32_t count) {
  std::error_code ec;
  auto alone = [&] {
    uint32_t moved = tree_.move(dest, src, count, ec);
    if (!ec && moved != 0) resetAfterMismatch();
    return ec ? ec.value() : int32_t(moved);
  };
  uint32_t from = 0, to = 0;
  int first = 0, destination = 0;
  const uint32_t srcLevel = level(src), destLevel = level(dest);
  if (count == 0 || dest == src || !placeOf(src, &from, &first) || !inTree(from)) return alone();
  if (destLevel == srcLevel) {
    if (!placeOf(dest, &to, &destination)) return alone();
    ++destination;
  } else {
    to = destLevel > srcLevel ? tree_.find(dest, 0, srcLevel + 1, ec) : 0;
    if (ec || to == 0) return alone();
  }
  if (!inTree(to)) return alone();
  const uint32_t n = std::min(count, childCount(from) - uint32_t(first));
  // A dest in the run, or a target inside it, is the library's to refuse.
  for (uint32_t at = to; at != 0 && at != 1; at = tree_.parent(at, ec)) {
    uint32_t up = 0;
    int slot = 0;
    if (placeOf(at, &up, &slot) && up == from && slot >= first && slot < first + int(n)) return alone();
    if (ec) return alone();
  }
  if (destLevel == srcLevel) {
    int slot = destination - 1;
    if (to == from && slot >= first && slot < first + int(n)) return alone();
  }
  if (to == from && destination >= first && destination <= first + int(n)) {
    uint32_t moved = tree_.move(dest, src, count, ec); // back where it stood
    return ec ? ec.value() : int32_t(moved);
  }
  if (!beginMoveRows(parentIndex(from), first, first + int(n) - 1, parentIndex(to), destination))
    return alone();
  uint32_t moved = tree_.move(dest, src, count, ec);
  endMoveRows();
  if (ec || moved != n) resetAfterMismatch();
  // Pages whose indexes are out take their numbers along to a new list.
  if (pageLists_.count(from)) notePageList(to);
  touched_.insert(from);
  touched_.insert(to);
  return ec ? ec.value() : int32_t(moved);
}

int32_t TreeModel::deleteStep(uint32_t node, uint32_t count) {
  std::error_code ec;
  uint32_t from = 0;
  int first = 0;
  if (count == 0 || !placeOf(node, &from, &first) || !inTree(from)) {
    uint32_t deleted = tree_.remove_peers(node, count, ec);
    if (!ec && deleted != 0) resetAfterMismatch();
    return ec ? ec.value() : int32_t(deleted);
  }
  // A run that meets the end of its list is cut there.
  const uint32_t n = std::min(count, childCount(from) - uint32_t(first));
  beginRemoveRows(parentIndex(from), first, first + int(n) - 1);
  uint32_t deleted = tree_.remove_peers(node, count, ec);
  endRemoveRows();
  if (ec || deleted != n) resetAfterMismatch();
  touched_.insert(from);
  return ec ? ec.value() : int32_t(deleted);
}

// The children go to the end of the previous peer's list (a move), then the
// emptied node goes (a removal).
int32_t TreeModel::extractStep(uint32_t node) {
  std::error_code ec;
  uint32_t prev = tree_.prev_peer(node, ec);
  if (ec) return ec.value();
  const uint32_t nodeLevel = level(node);
  const uint32_t children = nodeLevel > 0 ? childCount(node) : 0;
  if (children > 0) {
    uint32_t first = tree_.find(node, 0, nodeLevel - 1, ec);
    uint32_t prevCount = ec ? 0 : tree_.total(prev, int32_t(nodeLevel - 1), ec);
    uint32_t last = ec ? 0 : tree_.find(prev, prevCount - 1, nodeLevel - 1, ec);
    if (ec) return ec.value();
    int32_t status = moveStep(last, first, children);
    if (status < 0) return status;
  }
  int32_t status = deleteStep(node, 1);
  return status < 0 ? status : 0;
}

// ---- Adds ----

// Places n (one level above cur, in no child list) after cur's parent P and
// gives it P's children after cur: an insert, then a move. A move that fails
// (for want of memory) leaves n placed, without them.
int32_t TreeModel::placeAbove(uint32_t cur, uint32_t n) {
  std::error_code ec;
  uint32_t parent = tree_.parent(cur, ec);
  uint32_t curLevel = ec ? 0 : tree_.level(cur, ec);
  uint32_t slot = ec ? 0 : tree_.count(cur, -1, ec);
  uint32_t children = ec ? 0 : tree_.total(parent, int32_t(curLevel), ec);
  if (ec) return ec.value();
  if (slot >= children) return ZOTREE_E_STALE;
  const uint32_t later = children - slot - 1;
  uint32_t first = later ? tree_.next_peer(cur, ec) : 0;
  if (ec) return ec.value();
  int32_t status = insertStep(parent, n);
  if (status != 0 || later == 0) return status;
  status = moveStep(n, first, later);
  return status == int32_t(later) ? 0 : status < 0 ? status : ZOTREE_E_STALE;
}

int32_t TreeModel::addHigher(uint32_t ref, uint32_t node, uint32_t *result) {
  std::error_code ec;
  const uint32_t refLevel = level(ref), nodeLevel = level(node);
  // ancestors[k]: ref's ancestor of level refLevel + k, found before any change.
  std::vector<uint32_t> ancestors{ref};
  for (uint32_t k = 1; k <= nodeLevel - refLevel; ++k) {
    ancestors.push_back(tree_.parent(ancestors.back(), ec));
    if (ec) return ec.value();
  }
  tree_.parent(ancestors.back(), ec);
  if (ec) return ZOTREE_E_PARAM; // the new node would be a peer of the root
  uint32_t successorLevel = 256;
  uint32_t successor = tree_.next(ref, ec);
  if (!ec) {
    successorLevel = tree_.level(successor, ec);
    if (ec) return ec.value();
  }
  // The intermediates, lowest first, made (and numbered) as the add makes them.
  std::vector<uint32_t> made;
  for (uint32_t v = refLevel + 1; v < nodeLevel; ++v) {
    if (v <= successorLevel) continue;
    made.push_back(tree_.new_node(v, ec));
    if (ec) {
      made.pop_back();
      for (uint32_t m : made) tree_.mark_freed(m);
      return ec.value();
    }
  }
  int32_t status = 0;
  size_t placedCount = 0; // intermediates placed whole
  for (uint32_t v = refLevel + 1; v < nodeLevel && status == 0; ++v) {
    if (v <= successorLevel) continue;
    status = placeAbove(ancestors[v - 1 - refLevel], made[placedCount]);
    if (status == 0) ++placedCount;
  }
  if (status == 0) status = placeAbove(ancestors[nodeLevel - 1 - refLevel], node);
  if (status == 0) {
    if (result) *result = made.empty() ? node : made.front();
    return 0;
  }
  // Undone highest first: an extract hands an intermediate's children back
  // to the ancestor they came from; the ones never placed are freed.
  for (size_t i = made.size(); i > 0; --i) {
    if (placed(made[i - 1]))
      extractStep(made[i - 1]);
    else
      tree_.mark_freed(made[i - 1]);
  }
  return status;
}

int32_t TreeModel::addNode(uint32_t ref, uint32_t node, uint32_t *result) {
  dropped_.clear();
  std::error_code ec;
  const uint32_t refLevel = tree_.level(ref, ec);
  const uint32_t nodeLevel = ec ? 0 : tree_.level(node, ec);
  if (ec) return ec.value();
  if (result) *result = 0;
  // A node that stands in a child list, or the root, is refused before
  // anything is made or announced.
  if (node == 1 || placed(node)) return ZOTREE_E_PARAM;
  int32_t status = nodeLevel > refLevel ? addHigher(ref, node, result) : insertStep(ref, node);
  if (status == 0 && nodeLevel <= refLevel && result) *result = node;
  announcePageNumbers();
  return status;
}

// ---- Moves and removals ----

int32_t TreeModel::moveNodes(uint32_t dest, uint32_t src, uint32_t count) {
  dropped_.clear();
  int32_t status = moveStep(dest, src, count);
  announcePageNumbers();
  return status;
}

int32_t TreeModel::deleteNodes(uint32_t node, uint32_t count) {
  dropped_.clear();
  int32_t status = deleteStep(node, count);
  announcePageNumbers();
  return status;
}

int32_t TreeModel::extractNode(uint32_t node) {
  dropped_.clear();
  int32_t status = extractStep(node);
  announcePageNumbers();
  return status;
}

} // namespace wvtreen::qt
