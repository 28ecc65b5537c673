// The qt_pages window, drawn offscreen: a saved stream opened, a section
// folded, pages moved by a drop, and the window grabbed into a PNG that must
// show rows in both views.
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include "pages_window.hpp"
#include "support.hpp"

namespace {

// Pixels inside rect of the image that differ from the rect's own corner:
// drawn text and lines.
int drawnPixels(const QImage &image, const QRect &rect) {
  const QRgb background = image.pixel(rect.topLeft());
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) count += image.pixel(x, y) != background;
  return count;
}

// A file in the build directory of the screenshot.
QString besideScreenshot(const char *name) {
  return QFileInfo(QStringLiteral(WVTREEN_QT_SCREENSHOT)).dir().filePath(QString::fromLatin1(name));
}

} // namespace

class PagesWindowTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void opensFoldsMovesAndDraws();
  void badStreamKeepsTheTree();
};

void PagesWindowTest::opensFoldsMovesAndDraws() {
  // root(3) > P1(2) > S1(1) > 6 pages, S2 > 3 pages; P2 > S3 > 2 pages.
  ZoTree *saved = support::buildTree(3, {2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0});
  QVERIFY(saved);
  const QString stream = besideScreenshot("book.wvt");
  QCOMPARE(ZoTreeSaveBranch(saved, 1, 0, QFile::encodeName(stream).constData(), nullptr), 0);
  ZoTreeDone(saved);

  PagesWindow window;
  QCOMPARE(window.openStream(stream), 0);
  window.resize(900, 520);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  wvtreen::qt::TreeModel *model = window.treeModel();
  wvtreen::qt::RowModel *rows = window.rowModel();
  QCOMPARE(model->rowCount(), 2);
  QCOMPARE(rows->rowCount(), 9); // 2 parts, 3 sections, pages in rows of 4: 2 + 1 + 1

  // Folding S2 (node 10) in the tree view folds it in the grid.
  window.treeView()->collapse(model->indexOf(10));
  QCOMPARE(rows->rowCount(), 8);
  QCOMPARE(rows->rowOf(11), -1);
  // Dragging the first two pages of S1 onto S3's page moves them there.
  std::unique_ptr<QMimeData> drag(model->mimeData({model->indexOf(4), model->indexOf(5)}));
  QVERIFY(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, model->indexOf(16)));
  QCOMPARE(support::childrenOf(model->tree(), 15), (std::vector<uint32_t>{16, 4, 5, 17}));

  QApplication::processEvents();
  const QImage image = window.grab().toImage();
  QVERIFY(image.save(QStringLiteral(WVTREEN_QT_SCREENSHOT)));
  qInfo("screenshot: %s", WVTREEN_QT_SCREENSHOT);
  QTreeView *tree = window.treeView();
  QTableView *grid = window.pageGrid();
  QRect firstRow = tree->visualRect(model->index(0, 0));
  QRect firstCell = grid->visualRect(rows->index(2, 0));
  QVERIFY(!firstRow.isEmpty() && !firstCell.isEmpty());
  firstRow.translate(tree->viewport()->mapTo(&window, QPoint(0, 0)));
  firstCell.translate(grid->viewport()->mapTo(&window, QPoint(0, 0)));
  QVERIFY(image.rect().contains(firstRow) && image.rect().contains(firstCell));
  QVERIFY2(drawnPixels(image, firstRow) > 20, "no text in the tree view's first row");
  QVERIFY2(drawnPixels(image, firstCell) > 20, "no text in the grid's first page");
}

void PagesWindowTest::badStreamKeepsTheTree() {
  PagesWindow window;
  int rows = window.rowModel()->rowCount();
  QVERIFY(rows > 0);
  QVERIFY(window.openStream(QStringLiteral("/nonexistent/book.wvt")) < 0);
  QFile junk(besideScreenshot("junk.wvt"));
  QVERIFY(junk.open(QIODevice::WriteOnly));
  junk.write("not a stream at all");
  junk.close();
  QVERIFY(window.openStream(junk.fileName()) < 0);
  QCOMPARE(window.rowModel()->rowCount(), rows);
}

QTEST_MAIN(PagesWindowTest)
#include "pages_window_test.moc"
