// The qt_pages window: a TreeModel in a tree view and a RowModel in a page
// grid, both over one tree that the window owns. Streams are opened as the
// wvtree tool opens them (checked first, titles from FILE.titles) and saved
// back after edits.
#ifndef QT_PAGES_WINDOW_HPP
#define QT_PAGES_WINDOW_HPP

#include <QColor>
#include <QMainWindow>

#include <string>
#include <unordered_map>

#include "wvtreen_qt.hpp"

class QTableView;
class QTreeView;

// A small four-level book: parts of chapters of sections of pages.
ZoTree *makeSampleTree();

class PagesWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit PagesWindow(QWidget *parent = nullptr);
  ~PagesWindow() override;

  // Shows the tree of a saved stream and the titles of its FILE.titles. A
  // damaged stream is refused with the tool's check message in *error (and
  // the shown tree stays); a titles file that does not read is ignored
  // with a warning in the status bar.
  bool openStream(const QString &path, QString *error = nullptr);
  // Saves the tree to path (and, when it has titles, path.titles), through
  // a scratch file that replaces path only once written whole; path is then
  // the window's file. On failure *error says why and path is untouched.
  bool saveStream(const QString &path, QString *error = nullptr);
  // The file shown, empty for the sample.
  QString path() const { return path_; }

  // A node's title from the titles file, else the model's default: its
  // level's name and index ("Chapter #12").
  QString titleOf(uint32_t node) const;
  // Where a node stands: its ancestors' titles below the root, then its own,
  // joined by " › ".
  QString placeOf(uint32_t node) const;
  // The colour of the grid's fold markers.
  static QColor markerColor() { return QColor(0x1f, 0x6f, 0xc8); }

  wvtreen::qt::TreeModel *treeModel() const { return treeModel_; }
  wvtreen::qt::RowModel *rowModel() const { return rowModel_; }
  QTreeView *treeView() const { return treeView_; }
  QTableView *pageGrid() const { return grid_; }

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void setTree(ZoTree *tree, std::unordered_map<uint32_t, std::string> titles, const QString &path);
  void respan();
  void showPlace(const QModelIndex &at, bool inGrid);
  void openFile();
  bool save();
  bool saveAs();
  bool confirmDiscard();

  ZoTree *tree_ = nullptr;
  std::unordered_map<uint32_t, std::string> titles_;
  QString path_;
  wvtreen::qt::TreeModel *treeModel_ = nullptr;
  wvtreen::qt::RowModel *rowModel_ = nullptr;
  QTreeView *treeView_;
  QTableView *grid_;
};

#endif
