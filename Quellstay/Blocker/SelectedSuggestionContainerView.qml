pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QSTToolKit

// The chosen items as chips, wrapped into rows: a row wraps only after its first chip, and the
// next row starts below the row's tallest chip.
Item {
    id: flow
    property var suggestionItems
    signal itemDeleted(int row)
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
        model: flow.suggestionItems
        onItemAdded: flow.relayout()
        onItemRemoved: flow.relayout()
        delegate: Rectangle {
            id: chip
            required property int index
            required property var model
            objectName: "chip" + index
            width: Math.min(flow.width, content.implicitWidth + 16)
            height: 32
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: TKColor.gray4
            onWidthChanged: flow.relayout()
            Row {
                id: content
                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                spacing: 4
                SuggestionItemIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    iconSource: chip.model.iconSource
                    imageName: chip.model.image
                }
                Text {
                    id: label
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(25, Math.min(implicitWidth, flow.width - 16 - 16 - 4 - 16 - 8))
                    text: chip.model.title
                    elide: Text.ElideRight
                    font: TKFont.interRegular16
                    color: TKColor.gray5
                }
                AbstractButton {
                    objectName: "removeChip"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16; height: 16
                    contentItem: IconImage {
                        source: TKImage.url("xmark")
                        sourceSize.width: 12
                        sourceSize.height: 12
                        fillMode: Image.Pad
                        color: TKColor.purple6
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: "Remove " + chip.model.title
                    Accessible.onPressAction: if (enabled) clicked()
                    onClicked: flow.itemDeleted(chip.index)

                    TKFocusRing {
                        radius: 8
                        offset: 2
                    }
                }
            }
        }
    }
}
