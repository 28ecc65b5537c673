#include "pages_window.hpp"

#include <QFileDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>

#include "wvtreen_deep.h"

using wvtreen::qt::RowModel;
using wvtreen::qt::TreeModel;

ZoTree *makeSampleTree() {
  ZoTree *tree = nullptr;
  if (ZoDeepTreeNew(&tree, 3) != 0) return nullptr;
  uint32_t position = 1;
  auto append = [&](uint32_t level) {
    uint32_t node = 0;
    if (ZoDeepNodeNew(tree, level, &node) == 0) ZoTreeInsert(tree, &position, node);
  };
  const int sections[] = {3, 2};
  for (int part = 0; part < 2; ++part) {
    append(2);
    for (int section = 0; section < sections[part]; ++section) {
      append(1);
      for (int page = 0; page < 3 + section * 2; ++page) append(0);
    }
  }
  return tree;
}

PagesWindow::PagesWindow(QWidget *parent)
    : QMainWindow(parent), treeView_(new QTreeView), grid_(new QTableView) {
  auto *split = new QSplitter;
  split->addWidget(treeView_);
  split->addWidget(grid_);
  split->setStretchFactor(1, 2);
  setCentralWidget(split);
  setWindowTitle(QStringLiteral("qt_pages"));

  treeView_->setHeaderHidden(true);
  treeView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  treeView_->setDragDropMode(QAbstractItemView::InternalMove);
  treeView_->setDefaultDropAction(Qt::MoveAction);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->setDragDropMode(QAbstractItemView::DragDrop);
  grid_->setDefaultDropAction(Qt::MoveAction);
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();

  QMenu *file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Open stream..."), this, &PagesWindow::openFile);
  file->addAction(tr("&Quit"), this, &QWidget::close);
  setTree(makeSampleTree());
}

PagesWindow::~PagesWindow() { setTree(nullptr); }

// Puts new models over tree before the old ones and their tree go.
void PagesWindow::setTree(ZoTree *tree) {
  TreeModel *oldTree = treeModel_;
  RowModel *oldRows = rowModel_;
  ZoTree *oldHandle = tree_;
  tree_ = tree;
  treeModel_ = tree ? new TreeModel(tree, this) : nullptr;
  rowModel_ = tree ? new RowModel(treeModel_, this) : nullptr;
  treeView_->setModel(treeModel_);
  grid_->setModel(rowModel_);
  delete oldRows;
  delete oldTree;
  ZoTreeDone(oldHandle);
  if (!tree) return;
  rowModel_->setPagesPerRow(4);
  treeView_->expandAll();
  connect(treeView_, &QTreeView::expanded, rowModel_,
          [this](const QModelIndex &at) { rowModel_->setExpanded(treeModel_->nodeOf(at), true); });
  connect(treeView_, &QTreeView::collapsed, rowModel_,
          [this](const QModelIndex &at) { rowModel_->setExpanded(treeModel_->nodeOf(at), false); });
  // A double click on a header row in the grid folds its section in both views.
  connect(grid_, &QAbstractItemView::doubleClicked, rowModel_, [this](const QModelIndex &at) {
    QModelIndex branch = treeModel_->indexOf(rowModel_->nodeAt(at.row(), 0));
    if (treeModel_->rowCount(branch) > 0) treeView_->setExpanded(branch, !treeView_->isExpanded(branch));
  });
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(rowModel_, signal, this, &PagesWindow::respan);
  connect(rowModel_, &QAbstractItemModel::rowsMoved, this, &PagesWindow::respan);
  connect(rowModel_, &QAbstractItemModel::dataChanged, this, &PagesWindow::respan);
  connect(rowModel_, &QAbstractItemModel::modelReset, this, &PagesWindow::respan);
  respan();
}

// A header row spans the grid's width.
void PagesWindow::respan() {
  grid_->clearSpans();
  int columns = rowModel_->columnCount();
  for (int row = 0; row < rowModel_->rowCount() && columns > 1; ++row) {
    if (rowModel_->data(rowModel_->index(row, 0), wvtreen::qt::LevelRole).toInt() > 0)
      grid_->setSpan(row, 0, 1, columns);
  }
}

int32_t PagesWindow::openStream(const QString &path) {
  ZoTree *tree = nullptr;
  int32_t status = ZoTreeNew(&tree);
  if (status != 0) return status;
  const QByteArray name = QFile::encodeName(path);
  status = ZoTreeRestoreBranch(tree, name.constData(), nullptr);
  if (status != 0) {
    ZoTreeDone(tree);
    return status;
  }
  setTree(tree);
  return 0;
}

void PagesWindow::openFile() {
  QString path = QFileDialog::getOpenFileName(this, tr("Open a saved stream"));
  if (path.isEmpty()) return;
  int32_t status = openStream(path);
  if (status != 0) {
    char text[128] = "";
    wvtreenLoadString(uint32_t(-status), text, int32_t(sizeof text));
    QMessageBox::warning(this, tr("Open stream"), tr("%1: %2").arg(path, QString::fromUtf8(text)));
  }
}
