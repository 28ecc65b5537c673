// RowModel: the display rows of the library's row steps, kept as a table of
// node indices so that a change can be told as the rows that differ.
//
// After every change of the tree model the rows are stepped again and
// compared with the table: the rows between the common head and tail are
// the change. As many of them as both tables have become a dataChanged, the
// rest an insert or a remove at the end of that stretch, so every signal
// leaves the rows before and after it as they will stay.
#include <QMimeData>

#include <algorithm>

#include "wvtreen_qt.hpp"

namespace wvtreen::qt {

namespace {

constexpr int kMaxPagesPerRow = 1024;

uint32_t level_of(ZoTree *tree, uint32_t node) {
  uint8_t value = 0;
  return ZoTreeGetLevel(tree, node, &value) == 0 ? value : 0;
}

// The nodes in a tree: no walk over its rows can be longer.
uint64_t node_total(ZoTree *tree) {
  uint32_t root = level_of(tree, 1);
  uint64_t total = 0;
  for (uint32_t level = 0; level <= root; ++level) {
    uint32_t count = 0;
    if (ZoTreeTotalCounts(tree, 1, int32_t(level), &count) == 0) total += count;
  }
  return total;
}

} // namespace

RowModel::RowModel(TreeModel *source, QObject *parent) : QAbstractTableModel(parent), source_(source) {
  for (uint8_t &shown : view_.levelShown) shown = 1;
  view_.pagesPerRow = uint16_t(width_);
  rebuild(&cells_);
  connect(source, &QAbstractItemModel::rowsInserted, this, &RowModel::refresh);
  connect(source, &QAbstractItemModel::rowsRemoved, this, &RowModel::refresh);
  connect(source, &QAbstractItemModel::rowsMoved, this, &RowModel::refresh);
  connect(source, &QAbstractItemModel::layoutChanged, this, &RowModel::refresh);
  connect(source, &QAbstractItemModel::modelReset, this, [this] {
    beginResetModel();
    rebuild(&cells_);
    rowOf_.clear();
    endResetModel();
  });
  connect(source, &QAbstractItemModel::dataChanged, this, [this] {
    if (!cells_.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, width_ - 1));
  });
}

// ---- The rows ----

void RowModel::rebuild(std::vector<uint32_t> *cells) const {
  cells->clear();
  ZoTree *tree = source_->tree();
  uint64_t budget = node_total(tree) + 1;
  uint32_t row = 0;
  for (int32_t status = ZoTreeNextRow(tree, &view_, 1, &row); status == 0 && row != 0 && budget != 0;
       status = ZoTreeNextRow(tree, &view_, row, &row), --budget) {
    size_t start = cells->size();
    cells->resize(start + size_t(width_), 0);
    (*cells)[start] = row;
    if (level_of(tree, row) != 0) continue; // a header row
    uint32_t page = row;
    for (int column = 1; column < width_ && ZoTreeNextCol(tree, &view_, page, &page) == 0 && page != 0;
         ++column)
      (*cells)[start + size_t(column)] = page;
  }
}

void RowModel::apply(std::vector<uint32_t> cells) {
  const size_t width = size_t(width_);
  const int oldRows = int(cells_.size() / width), newRows = int(cells.size() / width);
  auto same = [&](int oldRow, int newRow) {
    return std::equal(cells_.begin() + oldRow * width, cells_.begin() + (oldRow + 1) * width,
                      cells.begin() + newRow * width);
  };
  int head = 0;
  while (head < oldRows && head < newRows && same(head, head)) ++head;
  int tail = 0;
  while (tail < oldRows - head && tail < newRows - head && same(oldRows - 1 - tail, newRows - 1 - tail))
    ++tail;
  const int oldMiddle = oldRows - head - tail, newMiddle = newRows - head - tail;
  const int common = std::min(oldMiddle, newMiddle);
  rowOf_.clear();
  if (common > 0) {
    std::copy(cells.begin() + head * width, cells.begin() + (head + common) * width,
              cells_.begin() + head * width);
    Q_EMIT dataChanged(index(head, 0), index(head + common - 1, width_ - 1));
  }
  const int at = head + common;
  if (newMiddle > common) {
    beginInsertRows(QModelIndex(), at, head + newMiddle - 1);
    cells_.insert(cells_.begin() + at * width, cells.begin() + at * width,
                  cells.begin() + (head + newMiddle) * width);
    endInsertRows();
  } else if (oldMiddle > common) {
    beginRemoveRows(QModelIndex(), at, head + oldMiddle - 1);
    cells_.erase(cells_.begin() + at * width, cells_.begin() + (head + oldMiddle) * width);
    endRemoveRows();
  }
}

void RowModel::refresh() {
  std::vector<uint32_t> cells;
  rebuild(&cells);
  apply(std::move(cells));
}

void RowModel::setPagesPerRow(int count) {
  count = std::clamp(count, 1, kMaxPagesPerRow);
  if (count == width_) return;
  beginResetModel();
  width_ = count;
  view_.pagesPerRow = uint16_t(count);
  rebuild(&cells_);
  rowOf_.clear();
  endResetModel();
}

void RowModel::setExpanded(uint32_t node, bool expanded) {
  if (node >= flags_.size()) {
    if (expanded) return; // a node without a byte counts as expanded
    flags_.resize(size_t(node) + 1, ZOTREE_VIEW_EXPANDED);
    view_.nodeFlags = flags_.data();
    view_.nodeFlagCount = uint32_t(flags_.size());
  }
  if (expanded)
    flags_[node] |= ZOTREE_VIEW_EXPANDED;
  else
    flags_[node] &= uint8_t(~ZOTREE_VIEW_EXPANDED);
  refresh();
}

bool RowModel::isExpanded(uint32_t node) const {
  return node >= flags_.size() || (flags_[node] & ZOTREE_VIEW_EXPANDED) != 0;
}

int RowModel::rowOf(uint32_t node) const {
  if (node == 0) return -1;
  if (rowOf_.empty()) {
    for (size_t cell = 0; cell < cells_.size(); ++cell)
      if (cells_[cell] != 0) rowOf_.emplace(cells_[cell], int(cell / size_t(width_)));
  }
  auto found = rowOf_.find(node);
  return found == rowOf_.end() ? -1 : found->second;
}

uint32_t RowModel::nodeAt(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= width_) return 0;
  return cells_[size_t(row) * size_t(width_) + size_t(column)];
}

// ---- Qt's interface ----

int RowModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(cells_.size() / size_t(width_));
}

int RowModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : width_; }

QVariant RowModel::data(const QModelIndex &index, int role) const {
  uint32_t node = index.isValid() ? nodeAt(index.row(), index.column()) : 0;
  return node ? source_->nodeData(node, role) : QVariant();
}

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
  uint32_t levelOf = level_of(source_->tree(), nodes.front());
  return source_->dropTarget(levelOf, -1, source_->indexOf(target));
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
