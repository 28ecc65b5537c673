// qt_pages [stream]: shows a saved stream (or a sample book) as a tree and
// as a page grid; drag pages or sections to move them, fold sections in
// either view.
#include <QApplication>
#include <cstdio>

#include "pages_window.hpp"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  PagesWindow window;
  if (argc > 1 && window.openStream(QString::fromLocal8Bit(argv[1])) != 0) {
    std::fprintf(stderr, "qt_pages: cannot open %s\n", argv[1]);
    return 1;
  }
  window.resize(900, 600);
  window.show();
  return app.exec();
}
