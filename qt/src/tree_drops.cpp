// TreeModel's drags and drops: a drag carries the tree's identity and the
// node indices, and the titles as text for other programs; a move drop
// places the nodes through moveNodes.
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>

#include "wvtreen_qt.hpp"

namespace wvtreen::qt {

namespace {

bool contains(const std::vector<uint32_t> &nodes, uint32_t node) {
  return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

} // namespace

QStringList TreeModel::mimeTypes() const {
  return {QString::fromLatin1(kNodesMimeType), QStringLiteral("text/plain")};
}

Qt::DropActions TreeModel::supportedDropActions() const { return Qt::MoveAction; }

Qt::DropActions TreeModel::supportedDragActions() const { return Qt::MoveAction; }

// Invalid indexes, the root (node 1) and repeats are passed over, the repeats because several
// indexes may name one node and nodesOf refuses a list with duplicates. Null is returned when
// nothing is left to drag.
QMimeData *TreeModel::mimeData(const QModelIndexList &indexes) const {
  std::vector<uint32_t> nodes;
  for (const QModelIndex &index : indexes) {
    uint32_t node = nodeOf(index);
    if (index.isValid() && node > 1 && !contains(nodes, node)) nodes.push_back(node);
  }
  if (nodes.empty()) return nullptr;
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // The layout is the tree's address in 64 bits, the count in 32, then each node in 32. nodesOf
  // reads the same widths in the same order, so the two must change together.
  out << quint64(quintptr(tree())) << quint32(nodes.size());
  for (uint32_t node : nodes) out << quint32(node);
  QStringList titles;
  for (uint32_t node : nodes) titles << title(node);
  auto *data = new QMimeData;
  data->setData(QString::fromLatin1(kNodesMimeType), bytes);
  data->setText(titles.join(QLatin1Char('\n')));
  return data;
}

// All or nothing: a payload with another tree's address, a node no longer in the tree or a
// repeated one gives an empty list, which callers take as no drop.
std::vector<uint32_t> TreeModel::nodesOf(const QMimeData *data) const {
  std::vector<uint32_t> nodes;
  if (!data || !data->hasFormat(QString::fromLatin1(kNodesMimeType))) return nodes;
  const QByteArray bytes = data->data(QString::fromLatin1(kNodesMimeType));
  QDataStream in(bytes);
  quint64 identity = 0;
  quint32 count = 0;
  in >> identity >> count;
  // A count the bytes cannot hold is a forged drag, not a reason to allocate.
  if (in.status() != QDataStream::Ok || identity != quint64(quintptr(tree())) ||
      count > uint32_t(bytes.size()) / 4)
    return nodes;
  // The count check above is only a coarse bound: two nodes make 20 bytes, which admits counts up
  // to 5. A list that ends early is caught by the stream status after each read.
  for (quint32 i = 0; i < count; ++i) {
    quint32 node = 0;
    in >> node;
    if (in.status() != QDataStream::Ok || !indexOf(node).isValid() || contains(nodes, node)) return {};
    nodes.push_back(node);
  }
  return nodes;
}

// The result is a destination for moveNodes: a node of levelOf means after it, a higher one means
// at the front of its first branch of levelOf + 1. 0 refuses the drop.
uint32_t TreeModel::dropTarget(uint32_t levelOf, int row, const QModelIndex &parent) const {
  uint32_t at = nodeOf(parent);
  if (at == 0 || (parent.isValid() && !indexOf(at).isValid())) return 0;
  uint32_t atLevel = level(at);
  if (atLevel == levelOf) return at; // onto a peer: after it
  uint32_t branch = 0;
  if (atLevel > levelOf + 1) {
    // Onto a higher branch: the front of its first branch one level above.
    return row < 0 && ZoTreeFindNode(tree(), at, 0, levelOf + 1, &branch) == 0 ? at : 0;
  }
  if (atLevel != levelOf + 1) return 0;
  int children = int(childCount(at));
  // With 3 children, row 2 gives child 1 to follow, and row -1 or 7 gives child 2. Row 0 or an
  // empty branch gives the branch itself, so the nodes go to its front.
  int before = row < 0 || row > children ? children : row;
  return before == 0 ? at : childAt(at, before - 1);
}

// Nodes land in tree order, whatever order they were selected in: each goes after the one moved
// before it. A failure part way returns the count already moved; an error code comes back only
// when none were.
int32_t TreeModel::moveNodesTo(uint32_t dest, const std::vector<uint32_t> &nodes) {
  if (nodes.empty() || contains(nodes, dest)) return ZOTREE_E_PARAM;
  uint32_t levelOf = level(nodes.front());
  std::vector<std::pair<uint32_t, uint32_t>> order; // (number among the level, node)
  for (uint32_t node : nodes) {
    uint32_t number = 0;
    // Numbers are taken for all nodes before the first move, since moves change them. Mixed levels
    // are refused here, with the tree still untouched.
    if (level(node) != levelOf || ZoTreeNodeCount(tree(), node, int32_t(rootLevel_), &number) != 0)
      return ZOTREE_E_PARAM;
    order.emplace_back(number, node);
  }
  std::sort(order.begin(), order.end());
  int32_t moved = 0;
  uint32_t after = dest;
  for (const auto &entry : order) {
    int32_t status = moveNodes(after, entry.second, 1);
    if (status < 0) return moved > 0 ? moved : status;
    moved += status;
    after = entry.second;
  }
  return moved;
}

// The place a drop of these nodes would go, 0 when it is refused. Dropping
// between rows goes after the nearest row before that is not dragged.
static uint32_t dropPlace(const TreeModel &model, const std::vector<uint32_t> &nodes, int row,
                          const QModelIndex &parent) {
  if (nodes.empty()) return 0;
  uint32_t levelOf = uint32_t(model.nodeData(nodes.front(), LevelRole).toInt());
  while (row > 0 && contains(nodes, model.nodeOf(model.index(row - 1, 0, parent)))) --row;
  // If row was 3 and children 1 and 2 are dragged, the loop has brought it to 1, so the
  // destination is child 0.
  uint32_t dest = model.dropTarget(levelOf, row, parent);
  return dest && !contains(nodes, dest) ? dest : 0;
}

bool TreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                const QModelIndex &parent) const {
  if (action != Qt::MoveAction || column > 0) return false;
  return dropPlace(*this, nodesOf(data), row, parent) != 0;
}

bool TreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                             const QModelIndex &parent) {
  if (action == Qt::IgnoreAction) return true;
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  std::vector<uint32_t> nodes = nodesOf(data);
  int32_t status = moveNodesTo(dropPlace(*this, nodes, row, parent), nodes);
  if (status <= 0) return false;
  // Set only after the moves, because each moveNodes call clears dropped_.
  dropped_ = std::move(nodes);
  return true;
}

// Qt's item views remove the source rows themselves after a move drag. Those nodes already stand
// in their new place, so a run made up wholly of dropped_ nodes is reported as removed without
// deleting anything.
bool TreeModel::removeRows(int row, int count, const QModelIndex &parent) {
  uint32_t at = nodeOf(parent);
  if (row < 0 || count <= 0 || at == 0) return false;
  std::vector<uint32_t> run;
  for (int i = 0; i < count && uint32_t(row + i) < childCount(at); ++i) run.push_back(childAt(at, row + i));
  if (!dropped_.empty() && !run.empty() &&
      std::all_of(run.begin(), run.end(), [&](uint32_t node) { return contains(dropped_, node); })) {
    // Each node is excused once; a later removal of the same row really deletes it.
    for (uint32_t node : run) dropped_.erase(std::find(dropped_.begin(), dropped_.end(), node));
    return true; // the drop moved them already
  }
  if (run.empty()) return false;
  // count may reach past the end of the list, where deleteStep cuts the run.
  return deleteNodes(run.front(), uint32_t(count)) > 0;
}

} // namespace wvtreen::qt
