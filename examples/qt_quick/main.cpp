// qt_quick_pages [stream]: the page grid of a saved stream (its titles from
// stream.titles) in Qt Quick, through the Wvtreen QML module; click a
// header row to fold or open it.
#include <QDir>
#include <QGuiApplication>
#include <QQuickView>

#include "quick_pages.hpp"

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  addWvtreenImportPath(view.engine());
  if (argc > 1)
    view.setInitialProperties(
        {{QStringLiteral("source"),
          QUrl::fromLocalFile(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1])))}});
  view.setSource(QUrl(QString::fromLatin1(kQuickPagesQml)));
  if (view.status() != QQuickView::Ready) return 1;
  view.setTitle(QStringLiteral("qt_quick_pages"));
  view.show();
  return app.exec();
}
