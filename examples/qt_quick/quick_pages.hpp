// The qt_quick_pages example's QML: its own module, linked in statically,
// the address of its main file, and the build tree's directory of the
// Wvtreen module, a QML plugin that the engine loads on import (installed,
// it is in Qt's QML directory and needs no path).
#ifndef QT_QUICK_PAGES_HPP
#define QT_QUICK_PAGES_HPP

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PagesQuickPlugin)

inline constexpr const char *kQuickPagesQml = "qrc:/PagesQuick/Main.qml";

inline void addWvtreenImportPath(QQmlEngine *engine) {
  engine->addImportPath(QStringLiteral(WVTREEN_QML_IMPORT_DIR));
}

#endif
