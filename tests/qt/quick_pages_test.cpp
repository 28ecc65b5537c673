// The Qt Quick page grid (examples/qt_quick), loaded offscreen: the Wvtreen
// module's TreeModel opens a saved stream with its titles, the RowModel's
// rows follow a fold made from QML and an edit made through the model's
// invokable methods, a damaged stream is refused, and the grabbed window
// must show a band of text for every row.
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include "quick_pages.hpp"
#include "support.hpp"

namespace {

QString besideScreenshot(const char *name) {
  return QFileInfo(QStringLiteral(WVTREEN_QT_QUICK_SCREENSHOT)).dir().filePath(QString::fromLatin1(name));
}

// root(3) > P1(2) > S1(1) > 6 pages, S2 > 3 pages; P2 > S3 > 2 pages.
QString saveBook() {
  const QString path = besideScreenshot("quick_book.wvt");
  ZoTree *tree = support::buildTree(3, {2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0});
  if (!tree) return {};
  int32_t status = ZoTreeSaveBranch(tree, 1, 0, QFile::encodeName(path).constData(), nullptr);
  ZoTreeDone(tree);
  QFile titles(path + QStringLiteral(".titles"));
  if (status != 0 || !titles.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  titles.write("wvtree titles 1\n2\tBirds\n3\tWaders\n4\tCurlew\n");
  return path;
}

bool darkIn(const QImage &image, int y, int fromX) {
  for (int x = fromX; x < image.width(); ++x)
    if (qGray(image.pixel(x, y)) < 100) return true;
  return false;
}

// The horizontal bands of pixel rows holding dark pixels, the lines of text
// drawn, top to bottom: for each whether it has some in the right half.
std::vector<bool> textBands(const QImage &image) {
  std::vector<bool> bands;
  bool inBand = false;
  for (int y = 0; y < image.height(); ++y) {
    const bool dark = darkIn(image, y, 0);
    if (dark && !inBand) bands.push_back(false);
    if (dark && darkIn(image, y, image.width() / 2)) bands.back() = true;
    inBand = dark;
  }
  return bands;
}

struct Loaded {
  std::unique_ptr<QQuickView> view;
  QObject *root = nullptr;
  wvtreen::qt::TreeModel *book = nullptr;
  wvtreen::qt::RowModel *grid = nullptr;
};

Loaded load(const QUrl &source) {
  Loaded loaded;
  loaded.view = std::make_unique<QQuickView>();
  loaded.view->setResizeMode(QQuickView::SizeRootObjectToView);
  addWvtreenImportPath(loaded.view->engine());
  loaded.view->setInitialProperties({{QStringLiteral("source"), source}});
  loaded.view->setSource(QUrl(QString::fromLatin1(kQuickPagesQml)));
  loaded.root = loaded.view->rootObject();
  if (!loaded.root) return loaded;
  loaded.book = loaded.root->property("book").value<wvtreen::qt::TreeModel *>();
  loaded.grid = loaded.root->property("grid").value<wvtreen::qt::RowModel *>();
  return loaded;
}

} // namespace

class QuickPagesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
  void loadsFoldsEditsAndDraws();
  void refusesDamagedStreams();
};

void QuickPagesTest::loadsFoldsEditsAndDraws() {
  const QString path = saveBook();
  QVERIFY(!path.isEmpty());
  Loaded page = load(QUrl::fromLocalFile(path));
  QVERIFY2(page.view->status() == QQuickView::Ready, qPrintable(page.view->errors().value(0).toString()));
  QVERIFY(page.book && page.grid);
  QCOMPARE(page.book->property("errorString").toString(), QString());
  QCOMPARE(page.book->rowCount(), 2);
  QCOMPARE(page.grid->rowCount(), 9);
  QCOMPARE(page.grid->source(), page.book);
  // Roles by name, as QML delegates read them.
  for (const char *role : {"display", "node", "level", "pageNumber"})
    QVERIFY2(page.grid->roleNames().values().contains(role), role);
  QCOMPARE(page.grid->index(2, 0).data().toString(), QStringLiteral("Curlew"));

  // A fold from QML, through the RowModel's invokable methods.
  QVERIFY(QMetaObject::invokeMethod(page.root, "toggle", Q_ARG(QVariant, 10)));
  QCOMPARE(page.grid->rowCount(), 8);
  QCOMPARE(page.grid->rowOf(11), -1);
  // An edit from QML, through the TreeModel's invokable methods: S3's last
  // page goes.
  QQmlExpression edit(page.view->rootContext(), page.root, QStringLiteral("book.deleteNodes(17, 1)"));
  QCOMPARE(edit.evaluate().toInt(), 1);
  QVERIFY(!edit.hasError());
  QCOMPARE(support::childrenOf(page.book->tree(), 15), std::vector<uint32_t>{16});
  QVERIFY(page.book->property("modified").toBool());

  page.view->resize(640, 400);
  page.view->show();
  QVERIFY(QTest::qWaitForWindowExposed(page.view.get()));
  const QImage image = page.view->grabWindow();
  QVERIFY(image.save(QStringLiteral(WVTREEN_QT_QUICK_SCREENSHOT)));
  qInfo("screenshot: %s", WVTREEN_QT_QUICK_SCREENSHOT);
  // A line of text a row; the folded section's header row counts its pages
  // at the right, the open ones do not.
  const std::vector<bool> bands = textBands(image);
  QCOMPARE(int(bands.size()), page.grid->rowCount());
  QVERIFY2(bands[size_t(page.grid->rowOf(10))], "no page count on the folded section");
  QVERIFY(!bands[size_t(page.grid->rowOf(3))]);

  // Saved where it came from, and opened again as edited.
  QVERIFY(QMetaObject::invokeMethod(page.book, "save", Q_ARG(QUrl, QUrl())));
  QVERIFY(!page.book->property("modified").toBool());
  Loaded again = load(QUrl::fromLocalFile(path));
  QVERIFY(again.book);
  QCOMPARE(support::structure(again.book->tree()), support::structure(page.book->tree()));
}

void QuickPagesTest::refusesDamagedStreams() {
  const QString path = besideScreenshot("quick_junk.wvt");
  QFile junk(path);
  QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
  junk.write("not a stream at all");
  junk.close();
  Loaded page = load(QUrl::fromLocalFile(path));
  QVERIFY(page.book && page.grid);
  const QString error = page.book->property("errorString").toString();
  QVERIFY2(error.startsWith(path + QStringLiteral(": damaged stream")), qPrintable(error));
  QCOMPARE(page.book->rowCount(), 0);
  QCOMPARE(page.grid->rowCount(), 0);
  // A sound stream set afterwards replaces the refusal.
  page.book->setProperty("source", QUrl::fromLocalFile(saveBook()));
  QCOMPARE(page.book->property("errorString").toString(), QString());
  QCOMPARE(page.grid->rowCount(), 9);
}

QTEST_MAIN(QuickPagesTest)
#include "quick_pages_test.moc"
