// qt_pages [stream]: shows a saved stream (or a sample book) as a tree and
// as a page grid, with the titles of stream.titles; drag pages or sections
// to move them, fold sections in either view, save with File > Save.
#include <QApplication>
#include <cstdio>

#include "pages_window.hpp"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  PagesWindow window;
  QString error;
  if (argc > 1 && !window.openStream(QString::fromLocal8Bit(argv[1]), &error)) {
    std::fprintf(stderr, "qt_pages: %s\n", error.toLocal8Bit().constData());
    return 1;
  }
  window.resize(1000, 640);
  window.show();
  return app.exec();
}
