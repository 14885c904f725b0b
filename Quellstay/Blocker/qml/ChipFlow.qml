import QtQuick
import QtQuick.Controls
import QSTToolKit

// The chosen items as chips, wrapped into rows: a row wraps only after its first chip, and the
// next row starts below the row's tallest chip.
Item {
    id: flow
    property var model
    signal removed(int row)
    property real spacing: 8
    implicitHeight: layoutHeight
    property real layoutHeight: 0

    function relayout() {
        let x = 0, y = 0, rowHeight = 0, first = true
        for (let i = 0; i < repeater.count; ++i) {
            const chip = repeater.itemAt(i)
            if (!chip) continue
            if (!first && x + chip.width > width) {
                x = 0
                y += rowHeight + spacing
                rowHeight = 0
                first = true
            }
            chip.x = x
            chip.y = y
            x += chip.width + spacing
            rowHeight = Math.max(rowHeight, chip.height)
            first = false
        }
        layoutHeight = repeater.count > 0 ? y + rowHeight : 0
    }
    onWidthChanged: relayout()

    Repeater {
        id: repeater
        model: flow.model
        onItemAdded: flow.relayout()
        onItemRemoved: flow.relayout()
        delegate: Rectangle {
            objectName: "chip" + index
            width: Math.min(flow.width, label.implicitWidth + 40)
            height: 32
            radius: 16
            color: TKColor.gray3
            onWidthChanged: flow.relayout()
            Text {
                id: label
                anchors { left: parent.left; leftMargin: 12; right: close.left; verticalCenter: parent.verticalCenter }
                text: model.title
                elide: Text.ElideRight
                font: TKFont.interRegular14
                color: TKColor.gray6
            }
            AbstractButton {
                id: close
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                width: 16; height: 16
                contentItem: Text { text: "×"; horizontalAlignment: Text.AlignHCenter; color: TKColor.gray5 }
                Accessible.role: Accessible.Button
                Accessible.name: "Remove " + model.title
                onClicked: flow.removed(index)
            }
        }
    }
}
