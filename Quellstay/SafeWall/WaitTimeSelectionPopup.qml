import QtQuick
import QtQuick.Templates as T
import QSTToolKit
import Quellstay.SafeWall

// The drop-down list of wait times under the settings page's time field: one entry per row of
// `model` (its `text` role); choosing one emits suggestionSelected(row) and closes the list. A
// press outside the list closes it; its parent (the field) toggles it.
T.Popup {
    id: popup

    property var model: null

    signal suggestionSelected(int row)

    padding: 2
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    background: Item { }

    contentItem: Rectangle {
        implicitHeight: entries.implicitHeight + 16
        radius: 8
        color: TKColor.backgroundMedium
        border.width: 1
        border.color: TKColor.lightGray2
        Accessible.role: Accessible.PopupMenu
        Accessible.name: "Wait times"

        Column {
            id: entries
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 4

            Repeater {
                model: popup.model

                WaitTimeItemView {
                    required property int index
                    required property var model
                    text: model.text
                    objectName: "waitTimeItem" + index
                    width: entries.width
                    onItemSelected: {
                        popup.suggestionSelected(index)
                        popup.close()
                    }
                }
            }
        }
    }
}
