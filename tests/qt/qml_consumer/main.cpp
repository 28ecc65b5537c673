// qml_consumer BOOK: saves a small book with its titles to BOOK, opens it
// from QML with the Wvtreen module's TreeModel and RowModel, and checks
// through QAbstractItemModel what the models show. Exits 0 when all holds.
#include <QAbstractItemModel>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <cstdio>
#include <memory>

#include "wvtreen_deep.h"

namespace {

// root(2) > S1(1) > 5 pages, S2(1) > 2 pages: nodes 2 to 10 in pre-order.
bool saveBook(const QString &path) {
  ZoTree *tree = nullptr;
  if (ZoDeepTreeNew(&tree, 2) != 0) return false;
  // The position starts at the root, node 1, and the same variable is passed by address to each
  // insert, so the list below is appended in pre-order.
  uint32_t position = 1;
  bool built = true;
  for (uint32_t level : {1, 0, 0, 0, 0, 0, 1, 0, 0}) {
    uint32_t node = 0;
    // Once a call fails, the short circuit skips the library calls for the remaining levels, and
    // the save below is skipped too.
    built = built && ZoDeepNodeNew(tree, level, &node) == 0 && ZoTreeInsert(tree, &position, node) == 0;
  }
  built = built && ZoTreeSaveBranch(tree, 1, 0, QFile::encodeName(path).constData(), nullptr) == 0;
  // The tree is released whether or not building and saving worked; the models later read the book
  // from disk.
  ZoTreeDone(tree);
  QFile titles(path + QStringLiteral(".titles"));
  // Each title line is a node number, a tab and the title. Node 8 is the second section because
  // the first takes node 2 and its pages 3 to 7. The file closes when titles goes out of scope,
  // before QML loads the book.
  return built && titles.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         titles.write("wvtree titles 1\n2\tWaders\n8\tGulls\n") > 0;
}

const char kBookQml[] = R"(
import Wvtreen 1.0
TreeModel {
  id: book
  property RowModel grid: RowModel { source: book; pagesPerRow: 4 }
}
)";

int failures = 0;

// A mismatch is counted and printed but does not stop the run, so one run reports them all. T must
// be a type QVariant can hold.
template <typename T> void expect(const char *what, const T &got, const T &wanted) {
  if (got == wanted) return;
  ++failures;
  std::fprintf(stderr, "qml_consumer: %s: got %s, wanted %s\n", what, qPrintable(QVariant(got).toString()),
               qPrintable(QVariant(wanted).toString()));
}

} // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2 || !saveBook(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "usage: qml_consumer BOOK (a file it can write)\n");
    return 2;
  }
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(kBookQml, QUrl(QStringLiteral("book.qml")));
  if (!component.isReady()) {
    std::fprintf(stderr, "qml_consumer: %s", qPrintable(component.errorString()));
    return 1;
  }
  // The source is passed as an initial property, so it is set before creation completes. Declared
  // after the engine, root is destroyed before it.
  std::unique_ptr<QObject> root(component.createWithInitialProperties(
      {{QStringLiteral("source"), QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))}}));
  if (!root) {
    std::fprintf(stderr, "qml_consumer: %s\n", qPrintable(component.errorString()));
    return 1;
  }
  expect("errorString", root->property("errorString").toString(), QString());
  // The models are reached only through QAbstractItemModel and named properties, so no header of
  // the module is needed here.
  auto *book = qobject_cast<QAbstractItemModel *>(root.get());
  auto *grid = root->property("grid").value<QAbstractItemModel *>();
  if (!book || !grid) {
    std::fprintf(stderr, "qml_consumer: TreeModel or RowModel is not an item model\n");
    return 1;
  }
  expect("top rows", book->rowCount(), 2);
  const QModelIndex waders = book->index(0, 0);
  expect("rows of the first section", book->rowCount(waders), 5);
  expect("rows of the second section", book->rowCount(book->index(1, 0)), 2);
  expect("first title", book->data(waders).toString(), QStringLiteral("Waders"));
  expect("second title", book->data(book->index(1, 0)).toString(), QStringLiteral("Gulls"));
  // A header and two rows of pages (4 and 1), a header and one row (2).
  expect("grid rows", grid->rowCount(), 5);
  expect("grid columns", grid->columnCount(), 4);
  if (failures == 0) std::printf("qml_consumer: Wvtreen 1.0 from the install: the models show the book\n");
  return failures == 0 ? 0 : 1;
}
