// The qt_quick_pages example's QML: its module and the Wvtreen module,
// linked in statically, and the address of its main file.
#ifndef QT_QUICK_PAGES_HPP
#define QT_QUICK_PAGES_HPP

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(WvtreenPlugin)
Q_IMPORT_QML_PLUGIN(PagesQuickPlugin)

inline constexpr const char *kQuickPagesQml = "qrc:/PagesQuick/Main.qml";

#endif
