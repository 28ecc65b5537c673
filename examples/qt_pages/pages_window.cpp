/*
 * Shows one tree handle in two views kept in step: a TreeModel feeds the tree view, and a RowModel
 * built on it feeds the page grid, whose header rows a delegate paints by hand. setTree is the one
 * place where handle, titles, path and models change together; the constructor, openStream and the
 * destructor go through it. Folds start in the tree view and pass by its signals to the row model.
 * Structural signals of the tree model set the window's modified flag, which confirmDiscard reads
 * before a tree is replaced from the menu or the window closes.
 */
#include "pages_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

#include "book_file.h"
#include "wvtreen_deep.h"

using wvtreen::qt::RowModel;
using wvtreen::qt::TreeModel;

// Appends in pre-order: position starts at the root, node 1, and is passed to each insert, so a
// node's level alone decides where it lands. Sections hold 3, 5 and, in the second part, 7 pages.
// That gives 2 * (3 + 5) = 16 pages in the first part and 2 * (3 + 5 + 7) = 30 in the second, 46
// in all. The caller owns the handle; it is null when no tree could be made.
ZoTree *makeSampleTree() {
  ZoTree *tree = nullptr;
  if (ZoDeepTreeNew(&tree, 4) != 0) return nullptr;
  uint32_t position = 1;
  auto append = [&](uint32_t level) {
    uint32_t node = 0;
    if (ZoDeepNodeNew(tree, level, &node) == 0) ZoTreeInsert(tree, &position, node);
  };
  for (int part = 0; part < 2; ++part) {
    append(3);
    for (int chapter = 0; chapter < 2; ++chapter) {
      append(2);
      for (int section = 0; section < 2 + part; ++section) {
        append(1);
        for (int page = 0; page < 3 + section * 2; ++page) append(0);
      }
    }
  }
  return tree;
}

namespace {

// A level that cannot be read counts as 0, the level of a page.
uint32_t levelOf(ZoTree *tree, uint32_t node) {
  uint8_t level = 0;
  return ZoTreeGetLevel(tree, node, &level) == 0 ? level : 0;
}

// The grid's header rows: indented by depth, a fold marker (a triangle
// pointing right when folded, down when open, none when empty), the title,
// and for a folded branch the pages folded away. Pages draw as usual.
class GridDelegate : public QStyledItemDelegate {
public:
  GridDelegate(PagesWindow *window) : QStyledItemDelegate(window), window_(window) {}

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const int level = index.data(wvtreen::qt::LevelRole).toInt();
    if (level == 0) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString title = opt.text;
    // With the text emptied, the style draws just the item's background and selection; the title
    // kept above is drawn later, beside the marker.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    ZoTree *tree = window_->treeModel()->tree();
    const uint32_t node = index.data(wvtreen::qt::NodeRole).toUInt();
    ZoTreeNodeInfo info{};
    ZoTreeGetInfo(tree, nullptr, node, &info, sizeof info);
    const bool folded = !window_->rowModel()->isExpanded(node);
    // Children of the root get depth 0. Under a root of level 4, a part of level 3 starts 6 pixels
    // in, and a section of level 1 has depth 2 and starts at 6 + 32 = 38. A header for the root
    // itself would give -1, which the max below raises to 0.
    const int depth = int(levelOf(tree, 1)) - 1 - level;
    QRect rect = opt.rect.adjusted(6 + 16 * std::max(depth, 0), 0, -8, 0);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // At most 10 pixels, less in a low row, so that the marker keeps within the row's height.
    const int size = std::min(10, rect.height() - 4);
    const QRect mark(rect.left(), rect.center().y() - size / 2, size, size);
    if (info.childCount > 0) {
      QPolygon triangle;
      if (folded)
        triangle << mark.topLeft() << QPoint(mark.right(), mark.center().y()) << mark.bottomLeft();
      else
        triangle << mark.topLeft() << mark.topRight() << QPoint(mark.center().x(), mark.bottom());
      painter->setPen(Qt::NoPen);
      painter->setBrush(PagesWindow::markerColor());
      painter->drawPolygon(triangle);
    }
    // The marker's room is left free for an empty branch too, so titles of one depth line up.
    rect.setLeft(mark.right() + 7);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    QString count;
    uint32_t pages = 0;
    if (folded && info.childCount > 0 && ZoTreeTotalCounts(tree, node, 0, &pages) == 0)
      count = pages == 1 ? PagesWindow::tr("1 page") : PagesWindow::tr("%1 pages").arg(pages);
    // The count and a gap of 12 pixels are taken off the title's room, so a long title is cut with
    // an ellipsis before it reaches the count.
    const int countWidth = count.isEmpty() ? 0 : opt.fontMetrics.horizontalAdvance(count) + 12;
    painter->drawText(rect, Qt::AlignVCenter | Qt::AlignRight, count);
    rect.setRight(rect.right() - countWidth);
    painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft,
                      opt.fontMetrics.elidedText(title, Qt::ElideRight, rect.width()));
    painter->restore();
  }

private:
  PagesWindow *window_;
};

} // namespace

PagesWindow::PagesWindow(QWidget *parent)
    : QMainWindow(parent), treeView_(new QTreeView), grid_(new QTableView) {
  auto *split = new QSplitter;
  split->addWidget(treeView_);
  split->addWidget(grid_);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 2);
  setCentralWidget(split);

  treeView_->setHeaderHidden(true);
  treeView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  treeView_->setDragDropMode(QAbstractItemView::InternalMove);
  treeView_->setDefaultDropAction(Qt::MoveAction);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->setDragDropMode(QAbstractItemView::DragDrop);
  grid_->setDefaultDropAction(Qt::MoveAction);
  // The delegate asks the window for its models at each paint, so it stays valid when setTree
  // replaces them. The view does not own a delegate; the window does, as its parent.
  grid_->setItemDelegate(new GridDelegate(this));
  grid_->setShowGrid(false);
  // The columns share the grid's width, whatever the window's.
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();

  QMenu *file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Open stream..."), QKeySequence::Open, this, &PagesWindow::openFile);
  file->addAction(tr("&Save"), QKeySequence::Save, this, &PagesWindow::save);
  file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, &PagesWindow::saveAs);
  file->addSeparator();
  // Quit closes the window, so it passes through closeEvent and its question about unsaved edits.
  file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);
  // Comes last because setTree works on the views set up above.
  setTree(makeSampleTree(), {}, QString());
}

// Frees the models and the tree while the views and titles_ still exist; the base class deletes
// the child widgets only after this.
PagesWindow::~PagesWindow() { setTree(nullptr, {}, QString()); }

// Also installed as the tree model's title source in setTree, so the views and the status bar name
// a node alike.
QString PagesWindow::titleOf(uint32_t node) const {
  auto it = titles_.find(node);
  if (it != titles_.end()) return QString::fromStdString(it->second);
  return treeModel_ ? treeModel_->defaultTitle(node) : QString();
}

// Climbs from the node and prepends each title, stopping below the root, so the root itself gives
// an empty string. If a parent cannot be read, the names found so far are joined.
QString PagesWindow::placeOf(uint32_t node) const {
  QStringList names;
  for (uint32_t at = node; at != 0 && at != 1;) {
    names.prepend(titleOf(at));
    if (ZoTreeParent(tree_, at, &at) != 0) break;
  }
  return names.join(QStringLiteral(" › "));
}

// Puts new models over tree before the old ones and their tree go.
void PagesWindow::setTree(ZoTree *tree, std::unordered_map<uint32_t, std::string> titles,
                          const QString &path) {
  // The window takes over the new handle and closes the old one, so the current tree must not be
  // passed in again. The views are switched first, then the row model goes before the tree model
  // it was built on, and the handle under both goes last.
  TreeModel *oldTree = treeModel_;
  RowModel *oldRows = rowModel_;
  ZoTree *oldHandle = tree_;
  tree_ = tree;
  titles_ = std::move(titles);
  path_ = path;
  treeModel_ = tree ? new TreeModel(tree, this) : nullptr;
  rowModel_ = tree ? new RowModel(treeModel_, this) : nullptr;
  treeView_->setModel(treeModel_);
  grid_->setModel(rowModel_);
  delete oldRows;
  delete oldTree;
  ZoTreeDone(oldHandle);
  if (!tree) return;
  treeModel_->setTitles([this](uint32_t node) { return titleOf(node); });
  rowModel_->setPagesPerRow(4);
  treeView_->expandAll();
  const QString name = path.isEmpty() ? tr("sample book") : QFileInfo(path).fileName();
  // Qt shows its modified mark at [*] while the window is flagged as modified.
  setWindowTitle(tr("%1[*] — qt_pages").arg(name));
  setWindowModified(false);

  // The views outlive each tree. With the row model as context, these connections end when it is
  // deleted, so opening another book does not stack them up.
  connect(treeView_, &QTreeView::expanded, rowModel_,
          [this](const QModelIndex &at) { rowModel_->setExpanded(treeModel_->nodeOf(at), true); });
  connect(treeView_, &QTreeView::collapsed, rowModel_,
          [this](const QModelIndex &at) { rowModel_->setExpanded(treeModel_->nodeOf(at), false); });
  // A double click on a header row in the grid folds its section in both views.
  connect(grid_, &QAbstractItemView::doubleClicked, rowModel_, [this](const QModelIndex &at) {
    // The fold is made in the tree view alone; its expanded and collapsed signals then carry it to
    // the row model. A page has no children, so a double click on one folds nothing.
    QModelIndex branch = treeModel_->indexOf(rowModel_->nodeAt(at.row(), 0));
    if (treeModel_->rowCount(branch) > 0) treeView_->setExpanded(branch, !treeView_->isExpanded(branch));
  });
  // setModel gives a view a new selection model, so this has to be connected again for each tree.
  connect(treeView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &at) { showPlace(at, false); });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &at) { showPlace(at, true); });
  // Every edit goes through the tree model: its structural signals mark the
  // book as changed.
  auto changed = [this] { setWindowModified(true); };
  connect(treeModel_, &QAbstractItemModel::rowsInserted, this, changed);
  connect(treeModel_, &QAbstractItemModel::rowsRemoved, this, changed);
  connect(treeModel_, &QAbstractItemModel::rowsMoved, this, changed);
  // Spans are held by row number, so they must be rebuilt whenever rows come, go or move.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(rowModel_, signal, this, &PagesWindow::respan);
  connect(rowModel_, &QAbstractItemModel::rowsMoved, this, &PagesWindow::respan);
  connect(rowModel_, &QAbstractItemModel::dataChanged, this, &PagesWindow::respan);
  connect(rowModel_, &QAbstractItemModel::modelReset, this, &PagesWindow::respan);
  respan();
}

// A header row spans the grid's width.
void PagesWindow::respan() {
  // Rebuilds from nothing, which drops spans left on rows that now hold pages. In a grid of 4
  // columns a header gets a span of 1 by 4; with one column there is nothing to join and the loop
  // does not run.
  grid_->clearSpans();
  int columns = rowModel_->columnCount();
  for (int row = 0; row < rowModel_->rowCount() && columns > 1; ++row) {
    if (rowModel_->data(rowModel_->index(row, 0), wvtreen::qt::LevelRole).toInt() > 0)
      grid_->setSpan(row, 0, 1, columns);
  }
  // A fold changes a header's marker without changing its data.
  grid_->viewport()->update();
}

void PagesWindow::showPlace(const QModelIndex &at, bool inGrid) {
  uint32_t node = inGrid ? rowModel_->nodeAt(at.row(), at.column()) : treeModel_->nodeOf(at);
  // No current cell, or a cell without a node, clears the message, so the place of an earlier node
  // does not linger.
  if (!at.isValid() || node == 0) return statusBar()->clearMessage();
  QString place = placeOf(node);
  QVariant page = treeModel_->nodeData(node, wvtreen::qt::PageNumberRole);
  if (page.isValid()) place += tr("  (page %1)").arg(page.toUInt());
  statusBar()->showMessage(place);
}

// Does not ask about unsaved edits; openFile does that before calling it. The window changes only
// after the book has been read, through setTree, which takes the new handle.
bool PagesWindow::openStream(const QString &path, QString *error) {
  ZoTree *tree = nullptr;
  wvtree::TitleMap titles;
  std::string why, warning;
  if (!wvtree::open_book(QFile::encodeName(path).toStdString(), &tree, titles, why, warning)) {
    if (error) *error = QString::fromUtf8(why);
    return false;
  }
  setTree(tree, std::move(titles), path);
  if (!warning.empty()) statusBar()->showMessage(QString::fromUtf8(warning));
  return true;
}

bool PagesWindow::saveStream(const QString &path, QString *error) {
  std::string why;
  if (!wvtree::save_book(tree_, titles_, QFile::encodeName(path).toStdString(), why)) {
    if (error) *error = QString::fromUtf8(why);
    return false;
  }
  // Reached only after a successful save: a failed one keeps the former path and the modified
  // mark, so closing still asks.
  path_ = path;
  setWindowTitle(tr("%1[*] — qt_pages").arg(QFileInfo(path).fileName()));
  setWindowModified(false);
  statusBar()->showMessage(tr("Saved %1").arg(path), 5000);
  return true;
}

void PagesWindow::openFile() {
  if (!confirmDiscard()) return;
  QString path = QFileDialog::getOpenFileName(this, tr("Open a saved stream"));
  if (path.isEmpty()) return;
  QString error;
  if (!openStream(path, &error)) QMessageBox::warning(this, tr("Open stream"), error);
}

// True only when the book was written, which confirmDiscard relies on. A book without a path, such
// as the sample, goes to saveAs.
bool PagesWindow::save() {
  if (path_.isEmpty()) return saveAs();
  QString error;
  if (saveStream(path_, &error)) return true;
  QMessageBox::warning(this, tr("Save"), error);
  return false;
}

bool PagesWindow::saveAs() {
  QString path = QFileDialog::getSaveFileName(this, tr("Save the stream as"), path_);
  // A cancelled dialog counts as not saved, so a close or open that led here is called off.
  if (path.isEmpty()) return false;
  QString error;
  if (saveStream(path, &error)) return true;
  QMessageBox::warning(this, tr("Save as"), error);
  return false;
}

// Unsaved edits are saved, dropped or kept open, as the user says.
bool PagesWindow::confirmDiscard() {
  if (!isWindowModified()) return true;
  auto answer = QMessageBox::question(this, tr("Unsaved changes"), tr("Save the changes to the book?"),
                                      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  // Choosing Save lets the caller go on only if the save succeeds; Cancel gives false below.
  if (answer == QMessageBox::Save) return save();
  return answer == QMessageBox::Discard;
}

void PagesWindow::closeEvent(QCloseEvent *event) {
  if (confirmDiscard())
    event->accept();
  else
    event->ignore();
}
