pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import QSTToolKit
import Quellstay.SafeWall

// The drop-down list of wait times under the settings page's time field: one entry per row of
// `model` (its `text` role), the wait set now marked; choosing one emits suggestionSelected(row)
// and closes the list. A press anywhere outside the list (the field included) closes it and
// reaches nothing below; nothing behind the list can be pressed while it is open.
T.Popup {
    id: popup

    property var model: null

    signal suggestionSelected(int row)

    // The card lies 2 inside the popup's edges, the entries 12 and 8 further in.
    topInset: 2
    bottomInset: 2
    leftInset: 2
    rightInset: 2
    topPadding: 10
    bottomPadding: 10
    leftPadding: 14
    rightPadding: 14
    modal: true
    dim: false
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    // Above what it covers: a shadow round its edge.
    background: Item {
        TKShadow { anchors.fill: parent; radius: 8 }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: TKColor.backgroundMedium
            border.width: 1
            border.color: TKColor.lightGray2
        }
    }

    contentItem: Column {
        spacing: 4
        Accessible.role: Accessible.PopupMenu
        Accessible.name: "Wait times"

        Repeater {
            model: popup.model

            WaitTimeItemView {
                required property int index
                required property var model
                text: model.text
                isCurrent: model.isCurrent
                objectName: "waitTimeItem" + index
                width: popup.availableWidth
                onItemSelected: {
                    popup.suggestionSelected(index)
                    popup.close()
                }
            }
        }
    }
}
