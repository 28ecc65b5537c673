// The page grid of a book in Qt Quick: a header row for each branch, with a
// marker that folds or opens it (a folded one counts its pages), and the
// pages four to a row. Set source to a stream file's URL.
import QtQuick
import Wvtreen

Rectangle {
    id: window

    property alias source: book.source
    property alias book: book
    property alias grid: grid
    // Bumped by every change of the grid's rows: the markers' bindings read
    // it, as a fold changes no data of the header row itself.
    property int revision: 0

    width: 720
    height: 480
    color: "white"

    // Folds or opens the branch node.
    function toggle(node) {
        grid.setExpanded(node, !grid.isExpanded(node))
    }

    TreeModel {
        id: book
    }

    RowModel {
        id: grid
        source: book
        pagesPerRow: 4
    }

    Connections {
        target: grid
        function onRowsInserted() { window.revision++ }
        function onRowsRemoved() { window.revision++ }
        function onModelReset() { window.revision++ }
    }

    TableView {
        id: table
        objectName: "table"
        anchors.fill: parent
        anchors.margins: 8
        clip: true
        model: grid
        columnWidthProvider: function (column) { return table.width / grid.pagesPerRow }
        // The columns share the width, whatever the window's.
        onWidthChanged: forceLayout()

        delegate: Item {
            id: cell
            // A header row's branch draws across the row, above its empty cells.
            readonly property bool header: model.level > 0
            readonly property bool expanded: header && window.revision >= 0 && grid.isExpanded(model.node)
            implicitHeight: 28
            z: header ? 1 : 0

            Rectangle {
                visible: !cell.header && model.display !== undefined
                anchors.fill: parent
                anchors.margins: 2
                radius: 3
                color: "#eef3fa"
            }
            Text {
                visible: model.display !== undefined
                x: cell.header ? 6 : 10
                width: cell.header ? table.width - 12 : cell.width - 12
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                color: "#202020"
                font.bold: cell.header
                text: cell.header ? (cell.expanded ? "▾ " : "▸ ") + model.display : (model.display ?? "")
            }
            Text {
                visible: cell.header && !cell.expanded
                x: table.width - width - 8
                anchors.verticalCenter: parent.verticalCenter
                color: "#606060"
                text: visible ? qsTr("%1 pages").arg(book.pageCount(model.node)) : ""
            }
            MouseArea {
                anchors.fill: parent
                enabled: cell.header
                onClicked: window.toggle(model.node)
            }
        }
    }

    Text {
        anchors.centerIn: parent
        visible: book.errorString !== ""
        width: parent.width - 40
        wrapMode: Text.Wrap
        color: "#a01010"
        text: book.errorString
    }
}
