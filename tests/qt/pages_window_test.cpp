// The qt_pages window, drawn offscreen: a saved stream opened with its
// titles, a section folded, pages moved by a drop and saved, damaged
// streams refused, and the window grabbed into a PNG that must show rows in
// both views, the grid's fold markers and page counts, and a grid as wide as
// its view.
#include <QHeaderView>
#include <QStatusBar>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include "pages_window.hpp"
#include "support.hpp"

namespace {

// A file in the build directory of the screenshot.
QString besideScreenshot(const char *name) {
  return QFileInfo(QStringLiteral(WVTREEN_QT_SCREENSHOT)).dir().filePath(QString::fromLatin1(name));
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// root(3) > P1(2) > S1(1) > 6 pages, S2 > 3 pages; P2 > S3 > 2 pages, saved
// at path, with a titles file for some of its nodes.
void saveBook(const QString &path) {
  ZoTree *tree = support::buildTree(3, {2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0});
  QVERIFY(tree);
  QCOMPARE(ZoTreeSaveBranch(tree, 1, 0, QFile::encodeName(path).constData(), nullptr), 0);
  ZoTreeDone(tree);
  writeFile(path + QStringLiteral(".titles"),
            "wvtree titles 1\n2\tBirds\n3\tWaders\r\n4\tCurlew\n3\tShore birds\n");
}

bool nearColour(QRgb pixel, const QColor &colour) {
  return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40 &&
         std::abs(qBlue(pixel) - colour.blue()) < 40;
}

// Which way the fold marker in rect points, from the marker-coloured pixels:
// a right-pointing triangle is tallest at its left, a down-pointing one
// widest at its top. '-' when there is none.
char markerIn(const QImage &image, const QRect &rect) {
  const QColor colour = PagesWindow::markerColor();
  QRect box;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (nearColour(image.pixel(x, y), colour)) box |= QRect(x, y, 1, 1);
  if (box.width() < 4 || box.height() < 4) return '-';
  auto count = [&](QPoint from, QPoint step, int n) {
    int hits = 0;
    for (int i = 0; i < n; ++i) hits += nearColour(image.pixel(from + step * i), colour);
    return hits;
  };
  const int leftColumn = count(box.topLeft() + QPoint(1, 0), {0, 1}, box.height());
  const int rightColumn = count(box.topRight() - QPoint(1, 0), {0, 1}, box.height());
  const int topRow = count(box.topLeft() + QPoint(0, 1), {1, 0}, box.width());
  const int bottomRow = count(box.bottomLeft() - QPoint(0, 1), {1, 0}, box.width());
  if (leftColumn > 2 * rightColumn) return '>';
  if (topRow > 2 * bottomRow) return 'v';
  return '?';
}

// Pixels inside rect that differ from its top-left corner: text and lines.
int drawnPixels(const QImage &image, const QRect &rect) {
  const QRgb background = image.pixel(rect.topLeft());
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) count += image.pixel(x, y) != background;
  return count;
}

// A cell's rectangle in the window's coordinates.
QRect inWindow(QAbstractItemView *view, const QModelIndex &at, QWidget *window) {
  return view->visualRect(at).translated(view->viewport()->mapTo(window, QPoint(0, 0)));
}

} // namespace

class PagesWindowTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void opensFoldsMovesAndDraws();
  void savesAfterDragEdits();
  void refusesDamagedStreams();
  void namesLevelsOfDeepBooks();
};

void PagesWindowTest::opensFoldsMovesAndDraws() {
  const QString stream = besideScreenshot("book.wvt");
  saveBook(stream);
  PagesWindow window;
  QString error;
  QVERIFY2(window.openStream(stream, &error), qPrintable(error));
  window.resize(900, 520);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  wvtreen::qt::TreeModel *model = window.treeModel();
  wvtreen::qt::RowModel *rows = window.rowModel();
  QCOMPARE(model->rowCount(), 2);
  QCOMPARE(rows->rowCount(), 9); // 2 parts, 3 sections, pages in rows of 4: 2 + 1 + 1
  // Titles from the file (a later line wins), the level's name elsewhere.
  QCOMPARE(model->indexOf(3).data().toString(), QStringLiteral("Shore birds"));
  QCOMPARE(rows->index(2, 0).data().toString(), QStringLiteral("Curlew"));
  QCOMPARE(model->indexOf(14).data().toString(), QStringLiteral("Chapter #14"));
  QCOMPARE(window.placeOf(4), QStringLiteral("Birds › Shore birds › Curlew"));

  // Folding S2 (node 10) in the tree view folds it in the grid.
  window.treeView()->collapse(model->indexOf(10));
  QCOMPARE(rows->rowCount(), 8);
  QCOMPARE(rows->rowOf(11), -1);
  QVERIFY(!window.isWindowModified());
  // Dragging the first two pages of S1 onto S3's page moves them there.
  std::unique_ptr<QMimeData> drag(model->mimeData({model->indexOf(4), model->indexOf(5)}));
  QVERIFY(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, model->indexOf(16)));
  QCOMPARE(support::childrenOf(model->tree(), 15), (std::vector<uint32_t>{16, 4, 5, 17}));
  QVERIFY(window.isWindowModified());

  QApplication::processEvents();
  const QImage image = window.grab().toImage();
  QVERIFY(image.save(QStringLiteral(WVTREEN_QT_SCREENSHOT)));
  qInfo("screenshot: %s", WVTREEN_QT_SCREENSHOT);
  QTableView *grid = window.pageGrid();
  const QRect firstRow = inWindow(window.treeView(), model->index(0, 0), &window);
  const QRect firstPage = inWindow(grid, rows->index(2, 0), &window);
  const QRect open = inWindow(grid, rows->index(rows->rowOf(3), 0), &window);
  const QRect folded = inWindow(grid, rows->index(rows->rowOf(10), 0), &window);
  for (const QRect &rect : {firstRow, firstPage, open, folded})
    QVERIFY(!rect.isEmpty() && image.rect().contains(rect));
  QVERIFY2(drawnPixels(image, firstRow) > 20, "no text in the tree view's first row");
  QVERIFY2(drawnPixels(image, firstPage) > 20, "no text in the grid's first page");
  // Header rows span the grid; an open section's marker points down, a
  // folded one's right, and only the folded one shows its page count.
  QCOMPARE(folded.width(), grid->viewport()->width());
  QCOMPARE(markerIn(image, open), 'v');
  QCOMPARE(markerIn(image, folded), '>');
  const int right = folded.width() / 4;
  QVERIFY2(drawnPixels(image, folded.adjusted(folded.width() - right, 1, 0, -1)) > 20, "no page count");
  QCOMPARE(drawnPixels(image, open.adjusted(open.width() - right, 1, 0, -1)), 0);
  // The columns fill the grid's width.
  const int last = rows->columnCount() - 1;
  QCOMPARE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
}

void PagesWindowTest::savesAfterDragEdits() {
  const QString stream = besideScreenshot("edited.wvt");
  saveBook(stream);
  PagesWindow window;
  QVERIFY(window.openStream(stream));
  wvtreen::qt::TreeModel *model = window.treeModel();
  std::unique_ptr<QMimeData> drag(model->mimeData({model->indexOf(10)}));
  QVERIFY(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, model->indexOf(15)));
  const std::vector<uint32_t> edited = support::structure(model->tree());
  QVERIFY(window.isWindowModified());

  // A save that cannot be written leaves the book unsaved.
  QString error;
  QVERIFY(!window.saveStream(QStringLiteral("/nonexistent/dir/book.wvt"), &error));
  QVERIFY2(error.contains(QStringLiteral("cannot save")), qPrintable(error));
  QVERIFY(window.isWindowModified());
  QCOMPARE(window.path(), stream);

  const QString copy = besideScreenshot("saved as.wvt");
  QVERIFY2(window.saveStream(copy, &error), qPrintable(error));
  QVERIFY(!window.isWindowModified());
  QCOMPARE(window.path(), copy);
  QVERIFY(!QFile::exists(copy + QStringLiteral(".saving")));
  for (const QString &path : {copy, stream}) {
    if (path == stream) QVERIFY(window.saveStream(stream)); // Save over the file it came from
    PagesWindow reopened;
    QVERIFY(reopened.openStream(path));
    QCOMPARE(support::structure(reopened.treeModel()->tree()), edited);
    QCOMPARE(reopened.titleOf(3), QStringLiteral("Shore birds"));
  }
}

void PagesWindowTest::refusesDamagedStreams() {
  ZoTree *tree = support::buildTree(2, {1, 0, 0});
  QVERIFY(tree);
  ZoDeepBuffer saved{};
  QCOMPARE(ZoTreeSaveBranch(tree, 1, 0, &saved, ZoDeepStreamOps()), 0);
  ZoTreeDone(tree);
  QByteArray sound(reinterpret_cast<const char *>(saved.bytes), qsizetype(saved.size));
  ZoDeepBufferFree(&saved);
  QByteArray selfParent = sound;
  selfParent[0] = 1; // the top record's parent: node 1, itself
  const struct {
    const char *file;
    QByteArray bytes;
    const char *message;
  } cases[] = {
      {"junk.wvt", "not a stream at all", "damaged stream: offset 0:"},
      {"self_parent.wvt", selfParent,
       "damaged stream: offset 0: parent indices form a cycle: node 1 -> node 1"},
      {"cut.wvt", sound.left(sound.size() - 6), "damaged stream: offset"},
      {"empty.wvt", "", ""},
  };
  PagesWindow window;
  const std::vector<uint32_t> shown = support::structure(window.treeModel()->tree());
  for (const auto &c : cases) {
    const QString path = besideScreenshot(c.file);
    writeFile(path, c.bytes);
    QString error;
    QVERIFY2(!window.openStream(path, &error), c.file);
    QVERIFY2(error.startsWith(path + QStringLiteral(": ")) && error.contains(QLatin1String(c.message)),
             qPrintable(error));
    QCOMPARE(support::structure(window.treeModel()->tree()), shown);
  }
  QString error;
  QVERIFY(!window.openStream(QStringLiteral("/nonexistent/book.wvt"), &error));
  QVERIFY2(error.contains(QStringLiteral("cannot open")), qPrintable(error));

  // A titles file that does not read is ignored with a warning.
  const QString path = besideScreenshot("bad_titles.wvt");
  writeFile(path, sound);
  writeFile(path + QStringLiteral(".titles"), "wvtree titles 1\nnot a line\n");
  QVERIFY(window.openStream(path, &error));
  QVERIFY2(window.statusBar()->currentMessage().contains(QStringLiteral("line 2")),
           qPrintable(window.statusBar()->currentMessage()));
  QCOMPARE(window.titleOf(2), QStringLiteral("Section #2"));
}

void PagesWindowTest::namesLevelsOfDeepBooks() {
  const char *names[] = {"Page", "Section", "Chapter",    "Part",   "Volume",
                         "Book", "Series",  "Collection", "Level 8"};
  for (uint32_t level = 0; level < std::size(names); ++level)
    QCOMPARE(wvtreen::qt::TreeModel::levelName(level), QString::fromLatin1(names[level]));
  // The sample: a root of level 4 over parts, chapters, sections, pages.
  PagesWindow window;
  QCOMPARE(window.placeOf(5), QStringLiteral("Part #2 › Chapter #3 › Section #4 › Page #5"));
  QCOMPARE(window.rowModel()->index(0, 0).data().toString(), QStringLiteral("Part #2"));
}

QTEST_MAIN(PagesWindowTest)
#include "pages_window_test.moc"
