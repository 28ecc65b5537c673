// RowModel: the grid's rows kept as a RowIndex of the branches whose header
// rows are shown, each with its rows; a page's cell is found from its list
// and slot through the library's counts, so no page is copied.
//
// Each signal of the tree model changes what it names: the entries of the
// branches it inserts, removes or moves (found through the index's node
// lookup and, for the end of a subtree, the entries' levels, since a branch
// is followed by its descendants), or the page rows of one list. Pages that
// keep their cells but get other numbers are told by one dataChanged
// (PageNumberRole) from the first such row to the last row.
#include <QMimeData>

#include <algorithm>

#include "row_index.hpp"
#include "wvtreen_qt.hpp"

namespace wvtreen::qt {

namespace {

constexpr int kMaxPagesPerRow = 1024;

} // namespace

RowModel::RowModel(TreeModel *source, QObject *parent)
    : QAbstractTableModel(parent), empty_(std::make_unique<TreeModel>()),
      rows_(std::make_unique<RowIndex>()) {
  view_.pages_per_row(uint16_t(width_));
  attach(source);
}

void RowModel::setSource(TreeModel *source) {
  if ((source ? source : empty_.get()) == source_) return;
  disconnect(source_, nullptr, this, nullptr);
  beginResetModel();
  attach(source);
  endResetModel();
  Q_EMIT sourceChanged();
}

// Follows source, or for none the empty model that stands in: its tree, its
// rows and its signals.
void RowModel::attach(TreeModel *source) {
  source_ = source ? source : empty_.get();
  followTree();
  rebuild();
  connect(source_, &QAbstractItemModel::rowsInserted, this, &RowModel::onInserted);
  connect(source_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &RowModel::onAboutToRemove);
  connect(source_, &QAbstractItemModel::rowsRemoved, this, &RowModel::onRemoved);
  connect(source_, &QAbstractItemModel::rowsMoved, this, &RowModel::onMoved);
  connect(source_, &QAbstractItemModel::dataChanged, this, &RowModel::onDataChanged);
  auto reset = [this] {
    beginResetModel();
    followTree();
    rebuild();
    endResetModel();
  };
  connect(source_, &QAbstractItemModel::modelReset, this, reset);
  connect(source_, &QAbstractItemModel::layoutChanged, this, reset);
  // QML destroys objects in no set order: a grid outliving its source
  // empties rather than reading a tree that is gone.
  if (source_ != empty_.get()) connect(source_, &QObject::destroyed, this, [this] { setSource(nullptr); });
}

// The source's tree, borrowed; another tree (a new source, or setTree on
// it) starts the folds over, as its node indices name other nodes.
void RowModel::followTree() {
  if (tree_.get() == source_->tree()) return;
  tree_.release();
  tree_ = wvtreen::tree(source_->tree());
  view_ = wvtreen::view();
  view_.pages_per_row(uint16_t(width_));
}

// The tree is the caller's: given back, never destroyed.
RowModel::~RowModel() { tree_.release(); }

// ---- The entries ----

uint32_t RowModel::level(uint32_t node) const {
  uint8_t value = 0;
  return ZoTreeGetLevel(source_->tree(), node, &value) == 0 ? value : 0;
}

uint32_t RowModel::pagesOf(uint32_t node) const {
  ZoTreeNodeInfo info{};
  if (ZoTreeGetInfo(source_->tree(), nullptr, node, &info, sizeof info) != 0 || info.level != 1) return 0;
  return info.childCount;
}

// A branch's header row (none for the root) and its page rows when shown.
uint32_t RowModel::rowsOf(uint32_t node, uint32_t levelOf, uint32_t pages) const {
  uint32_t rows = node == 1 ? 0 : 1;
  if (levelOf == 1 && showsChildren(node)) rows += (pages + uint32_t(width_) - 1) / uint32_t(width_);
  return rows;
}

bool RowModel::showsChildren(uint32_t node) const { return node == 1 || view_.expanded(node); }

// The entries of node's subtree as shown: node, then its shown descendants.
// The entries of node's subtree as shown: node, then its shown descendants,
// each list of branches read through the C++ layer's batched walk.
void RowModel::collect(uint32_t node, std::vector<RowEntry> *out) const {
  uint32_t levelOf = level(node), pages = pagesOf(node);
  out->push_back({node, levelOf, pages, rowsOf(node, levelOf, pages)});
  if (levelOf < 2 || !showsChildren(node)) return;
  for (uint32_t child : tree_.children(node)) collect(child, out);
}

void RowModel::rebuild() {
  std::vector<RowEntry> entries;
  collect(1, &entries);
  removal_ = {};
  rows_->clear();
  rows_->insert(0, entries);
}

// The entry after the shown subtree of node: its next peer's, or that of the
// nearest ancestor with one; the end when there is none.
size_t RowModel::afterSubtree(uint32_t node) const {
  ZoTree *tree = source_->tree();
  for (uint32_t at = node; at != 1;) {
    uint32_t next = 0, up = 0;
    if (ZoTreeNextPeer(tree, at, &next) == 0) {
      size_t entry = rows_->find(next);
      if (entry != RowIndex::npos) return entry;
    }
    if (ZoTreeParent(tree, at, &up) != 0) break;
    at = up;
  }
  return rows_->size();
}

// The end of the entries of siblings peers from entry on: each is followed
// by its descendants, the entries of lower levels.
size_t RowModel::subtreeEnd(size_t entry, size_t siblings) const {
  const uint32_t levelOf = rows_->at(entry).level;
  size_t end = entry;
  for (size_t i = 0; i < siblings && end < rows_->size(); ++i) {
    ++end;
    while (end < rows_->size() && rows_->at(end).level < levelOf) ++end;
  }
  return end;
}

// The entry of parent's child at row, or where its entry would stand.
size_t RowModel::entryOfChild(uint32_t parent, uint32_t row) const {
  uint32_t child = 0, levelOf = level(parent);
  if (levelOf > 0 && ZoTreeFindNode(source_->tree(), parent, row, levelOf - 1, &child) == 0) {
    size_t entry = rows_->find(child);
    if (entry != RowIndex::npos) return entry;
  }
  return afterSubtree(parent);
}

// Pages from row on have other numbers, and so have their rows' headers.
void RowModel::renumberFrom(int row) {
  int last = rowCount() - 1;
  if (row > last) return;
  Q_EMIT dataChanged(index(row, 0), index(last, width_ - 1), {PageNumberRole});
  Q_EMIT headerDataChanged(Qt::Vertical, row, last);
}

void RowModel::insertEntries(size_t at, std::vector<RowEntry> entries, bool renumber) {
  int64_t rows = 0;
  for (const RowEntry &e : entries) rows += e.rows;
  const int row = int(rows_->rowOf(at));
  if (rows == 0) return rows_->insert(at, entries);
  beginInsertRows(QModelIndex(), row, row + int(rows) - 1);
  rows_->insert(at, entries);
  endInsertRows();
  if (renumber) renumberFrom(row + int(rows));
}

void RowModel::removeEntries(size_t from, size_t to, bool renumber) {
  if (from >= to) return;
  const int row = int(rows_->rowOf(from));
  const int64_t rows = rows_->rowsIn(from, to);
  if (rows == 0) {
    rows_->erase(from, to);
    return;
  }
  beginRemoveRows(QModelIndex(), row, row + int(rows) - 1);
  rows_->erase(from, to);
  endRemoveRows();
  if (renumber) renumberFrom(row);
}

// A list of pages gained or lost pages, or had them reordered, from the
// page at slot firstChanged on: rows at the end of its block come or go,
// and the rows from firstChanged's on show other pages.
void RowModel::changePages(uint32_t list, uint32_t firstChanged) {
  size_t entry = rows_->find(list);
  if (entry == RowIndex::npos) return renumberFrom(rowNear(list)); // its pages are not shown
  const RowEntry old = rows_->at(entry);
  const uint32_t pages = pagesOf(list), rows = rowsOf(list, old.level, pages);
  const int base = int(rows_->rowOf(entry));
  if (rows > old.rows) {
    beginInsertRows(QModelIndex(), base + int(old.rows), base + int(rows) - 1);
    rows_->update(entry, pages, rows);
    endInsertRows();
  } else if (rows < old.rows) {
    beginRemoveRows(QModelIndex(), base + int(rows), base + int(old.rows) - 1);
    rows_->update(entry, pages, rows);
    endRemoveRows();
  } else {
    rows_->update(entry, pages, rows);
  }
  const int header = list == 1 ? 0 : 1;
  const int changed = base + header + int(firstChanged / uint32_t(width_));
  const int last = base + int(std::min(rows, old.rows)) - 1;
  if (showsChildren(list) && changed <= last) {
    Q_EMIT dataChanged(index(changed, 0), index(last, width_ - 1));
    Q_EMIT headerDataChanged(Qt::Vertical, changed, last);
  }
  if (pages != old.pages) renumberFrom(base + int(rows));
}

// The row of node's nearest shown ancestor (the root's rows start at 0).
int RowModel::rowNear(uint32_t node) const {
  for (uint32_t at = node; at != 1;) {
    if (ZoTreeParent(source_->tree(), at, &at) != 0) break;
    size_t entry = rows_->find(at);
    if (entry != RowIndex::npos) return int(rows_->rowOf(entry));
  }
  return 0;
}

// ---- Following the tree model ----

void RowModel::onInserted(const QModelIndex &parent, int first, int last) {
  const uint32_t at = source_->nodeOf(parent);
  if (level(at) == 1) return changePages(at, uint32_t(first)); // shown or not: its count is kept
  if (rows_->find(at) == RowIndex::npos || !showsChildren(at)) return renumberFrom(rowAt(at));
  const size_t before = entryOfChild(at, uint32_t(last) + 1);
  std::vector<RowEntry> entries;
  uint32_t child = 0;
  for (int row = first; row <= last; ++row)
    if (ZoTreeFindNode(source_->tree(), at, uint32_t(row), level(at) - 1, &child) == 0)
      collect(child, &entries);
  insertEntries(before, std::move(entries), true);
}

// The entries to go are found while the tree still holds them.
void RowModel::onAboutToRemove(const QModelIndex &parent, int first, int last) {
  const uint32_t at = source_->nodeOf(parent);
  removal_ = {at, 0, 0};
  if (rows_->find(at) == RowIndex::npos || !showsChildren(at) || level(at) == 1) return;
  size_t from = entryOfChild(at, uint32_t(first));
  if (from < rows_->size()) removal_ = {at, from, subtreeEnd(from, size_t(last - first + 1))};
}

void RowModel::onRemoved(const QModelIndex &parent, int first, int) {
  const uint32_t at = source_->nodeOf(parent);
  const Removal removal = std::exchange(removal_, {});
  if (removal.parent != at) return;
  if (level(at) == 1) return changePages(at, uint32_t(first));
  if (removal.from == removal.to) return renumberFrom(rowAt(at)); // none of them shown
  removeEntries(removal.from, removal.to, true);
}

void RowModel::onMoved(const QModelIndex &from, int first, int last, const QModelIndex &to, int row) {
  const uint32_t src = source_->nodeOf(from), dst = source_->nodeOf(to);
  const int n = last - first + 1;
  const int now = src == dst && row > last ? row - n : row; // the run's first row in dst now
  if (level(src) == 1) {
    changePages(src, uint32_t(std::min(first, src == dst ? now : first)));
    if (dst != src) changePages(dst, uint32_t(now));
    return;
  }
  uint32_t moved = 0;
  if (ZoTreeFindNode(source_->tree(), dst, uint32_t(now), level(dst) - 1, &moved) != 0) return;
  moveEntries(dst, moved, n, now);
  // Pages between where the run stood and where it stands now have other
  // numbers; a part of that stretch may be folded away.
  renumberFrom(std::min(rowAt(src), rowAt(dst)));
}

// The entries of n moved peers from moved on, now in dst at row now.
void RowModel::moveEntries(uint32_t dst, uint32_t moved, int n, int now) {
  const size_t begin = rows_->find(moved);
  const bool shownThere = rows_->find(dst) != RowIndex::npos && showsChildren(dst);
  const size_t end = begin == RowIndex::npos ? begin : subtreeEnd(begin, size_t(n));
  if (begin == RowIndex::npos) {
    if (!shownThere) return;
    std::vector<RowEntry> entries;
    uint32_t child = moved;
    for (int i = 0; i < n; ++i, ZoTreeNextPeer(source_->tree(), child, &child)) collect(child, &entries);
    return insertEntries(entryOfChild(dst, uint32_t(now + n)), std::move(entries), false);
  }
  if (!shownThere) return removeEntries(begin, end, false);
  // Both ends shown: the block of rows moves before the entry now after it.
  size_t target = entryOfChild(dst, uint32_t(now + n));
  if (target >= begin && target <= end) return; // the rows stand where they stood
  const int srcRow = int(rows_->rowOf(begin)), rows = int(rows_->rowsIn(begin, end));
  const int dstRow = int(rows_->rowOf(target));
  if (!beginMoveRows(QModelIndex(), srcRow, srcRow + rows - 1, QModelIndex(), dstRow)) return;
  std::vector<RowEntry> block = rows_->erase(begin, end);
  rows_->insert(target > begin ? target - block.size() : target, block);
  endMoveRows();
}

// The first row of node's entry, or of its nearest shown ancestor's.
int RowModel::rowAt(uint32_t node) const {
  size_t entry = rows_->find(node);
  return entry != RowIndex::npos ? int(rows_->rowOf(entry)) : rowNear(node);
}

void RowModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                             const QList<int> &roles) {
  // Page numbers: every edit that changes them here has told its rows.
  if (roles == QList<int>{PageNumberRole}) return;
  const uint32_t at = source_->nodeOf(topLeft.parent());
  size_t entry = rows_->find(at);
  if (entry == RowIndex::npos || !showsChildren(at)) return;
  int firstRow = 0, lastRow = 0;
  if (level(at) == 1) {
    const int base = int(rows_->rowOf(entry)) + (at == 1 ? 0 : 1);
    firstRow = base + topLeft.row() / width_;
    lastRow = base + bottomRight.row() / width_;
  } else {
    firstRow = int(rows_->rowOf(entryOfChild(at, uint32_t(topLeft.row()))));
    lastRow = int(rows_->rowOf(entryOfChild(at, uint32_t(bottomRight.row()))));
  }
  lastRow = std::min(lastRow, rowCount() - 1);
  if (firstRow <= lastRow) Q_EMIT dataChanged(index(firstRow, 0), index(lastRow, width_ - 1), roles);
}

// ---- Folding and width ----

void RowModel::setPagesPerRow(int count) {
  count = std::clamp(count, 1, kMaxPagesPerRow);
  if (count == width_) return;
  beginResetModel();
  width_ = count;
  view_.pages_per_row(uint16_t(count));
  rebuild();
  endResetModel();
  Q_EMIT pagesPerRowChanged();
}

void RowModel::setExpanded(uint32_t node, bool expanded) {
  if (node <= 1 || view_.expanded(node) == expanded || level(node) == 0) return;
  const size_t entry = rows_->find(node);
  if (entry == RowIndex::npos) {
    view_.expand(node, expanded); // not shown: no rows change
    return;
  }
  const RowEntry old = rows_->at(entry);
  if (!expanded) {
    const size_t end = old.level >= 2 ? subtreeEnd(entry, 1) : entry + 1;
    removeEntries(entry + 1, end, false);
  }
  view_.expand(node, expanded);
  if (old.level == 1) return changePages(node, 0);
  if (!expanded) return;
  std::vector<RowEntry> entries;
  collect(node, &entries);
  entries.erase(entries.begin()); // node's own entry stays
  insertEntries(entry + 1, std::move(entries), false);
}

bool RowModel::isExpanded(uint32_t node) const { return view_.expanded(node); }

const ZoTreeView *RowModel::view() const {
  view_.fit(source_->tree());
  return view_.get();
}

// ---- Cells ----

int RowModel::rowOf(uint32_t node) const {
  ZoTree *tree = source_->tree();
  if (!source_->indexOf(node).isValid()) return -1; // the root, or no node of the tree
  if (level(node) > 0) {
    size_t entry = rows_->find(node);
    return entry == RowIndex::npos ? -1 : int(rows_->rowOf(entry));
  }
  uint32_t list = 0, slot = 0;
  if (ZoTreeParent(tree, node, &list) != 0 || ZoTreeNodeCount(tree, node, -1, &slot) != 0) return -1;
  size_t entry = rows_->find(list);
  if (entry == RowIndex::npos || !showsChildren(list)) return -1;
  return int(rows_->rowOf(entry)) + (list == 1 ? 0 : 1) + int(slot / uint32_t(width_));
}

uint32_t RowModel::nodeAt(int row, int column) const {
  if (row < 0 || column < 0 || column >= width_) return 0;
  int64_t offset = 0;
  size_t entry = rows_->entryAt(row, &offset);
  if (entry == RowIndex::npos) return 0;
  const RowEntry &e = rows_->at(entry);
  if (e.node != 1 && offset == 0) return column == 0 ? e.node : 0;
  const uint64_t slot = uint64_t(offset - (e.node == 1 ? 0 : 1)) * uint64_t(width_) + uint64_t(column);
  uint32_t page = 0;
  if (slot >= e.pages || ZoTreeFindNode(source_->tree(), e.node, uint32_t(slot), 0, &page) != 0) return 0;
  return page;
}

// ---- Qt's interface ----

int RowModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(std::min<int64_t>(rows_->rows(), INT32_MAX));
}

int RowModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : width_; }

QVariant RowModel::data(const QModelIndex &index, int role) const {
  uint32_t node = index.isValid() ? nodeAt(index.row(), index.column()) : 0;
  return node ? source_->nodeData(node, role) : QVariant();
}

QVariant RowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  if (orientation == Qt::Horizontal) return section < width_ ? QVariant(section + 1) : QVariant();
  uint32_t first = nodeAt(section, 0);
  if (first == 0) return {};
  return level(first) == 0 ? source_->nodeData(first, PageNumberRole) : source_->nodeData(first, role);
}

QHash<int, QByteArray> RowModel::roleNames() const { return source_->roleNames(); }

Qt::ItemFlags RowModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (nodeAt(index.row(), index.column()) == 0) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList RowModel::mimeTypes() const { return source_->mimeTypes(); }

Qt::DropActions RowModel::supportedDropActions() const { return Qt::MoveAction; }

Qt::DropActions RowModel::supportedDragActions() const { return Qt::MoveAction; }

QMimeData *RowModel::mimeData(const QModelIndexList &indexes) const {
  QModelIndexList nodes;
  for (const QModelIndex &index : indexes) {
    QModelIndex at = source_->indexOf(nodeAt(index.row(), index.column()));
    if (at.isValid()) nodes.push_back(at);
  }
  return source_->mimeData(nodes);
}

// A drop onto a cell: after the page or peer shown there, at the end of a
// branch one level above the dragged nodes, or at the front of the first
// such branch in a higher one; onto an empty cell, as onto the last page of
// that row.
uint32_t RowModel::dropTarget(const QMimeData *data, const QModelIndex &at) const {
  std::vector<uint32_t> nodes = source_->nodesOf(data);
  if (nodes.empty() || !at.isValid()) return 0;
  uint32_t target = 0;
  for (int column = at.column(); column >= 0 && target == 0; --column) target = nodeAt(at.row(), column);
  if (target == 0 || std::find(nodes.begin(), nodes.end(), target) != nodes.end()) return 0;
  return source_->dropTarget(level(nodes.front()), -1, source_->indexOf(target));
}

bool RowModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                               const QModelIndex &parent) const {
  QModelIndex at = parent.isValid() ? parent : index(row, std::max(column, 0));
  return action == Qt::MoveAction && dropTarget(data, at) != 0;
}

bool RowModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                            const QModelIndex &parent) {
  if (action == Qt::IgnoreAction) return true;
  QModelIndex at = parent.isValid() ? parent : index(row, std::max(column, 0));
  uint32_t dest = action == Qt::MoveAction ? dropTarget(data, at) : 0;
  return dest != 0 && source_->moveNodesTo(dest, source_->nodesOf(data)) > 0;
}

} // namespace wvtreen::qt
