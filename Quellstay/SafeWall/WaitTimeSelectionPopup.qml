pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import QSTToolKit
import Quellstay.SafeWall

// The drop-down list of wait times under the settings page's time field: one entry per row of
// `model` (its `text` role), the wait set now marked; choosing one emits suggestionSelected(row)
// and closes the list. A press anywhere outside the list (the field included) closes it and
// reaches nothing below; nothing behind the list can be pressed while it is open. By keys, Down and
// Up move between the entries (from the list itself, Down goes to the first and Up to the last),
// Return or Space chooses, Escape closes.
T.Popup {
    id: popup

    property var model: null

    signal suggestionSelected(int row)
    // Whether the entry last chosen was chosen by keys (as it closes the list, the choice may
    // already have rebuilt the entries and taken the focus with them).
    property bool chosenByKeys: false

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

    // Moves the focus `step` entries on from the focused one (at the ends it stays), or to the
    // entry at `step` when none has it: 0 the first, -1 the last.
    function moveFocus(step, fromNone) {
        const count = entries.count
        if (count === 0) {
            return
        }
        let current = -1
        for (let i = 0; i < count; ++i) {
            if (entries.itemAt(i)?.activeFocus) {
                current = i
            }
        }
        const next = current < 0 ? (fromNone < 0 ? count - 1 : 0) : Math.max(0, Math.min(count - 1, current + step))
        entries.itemAt(next)?.forceActiveFocus(Qt.TabFocusReason)
    }

    // The content names its parts by id, so it is made with the control rather than deferred.
    contentItem: Column { // qmllint disable deferred-property-id
        spacing: 4
        Accessible.role: Accessible.PopupMenu
        Accessible.name: "Wait times"
        // Holds the list's focus while no entry has it, so that its keys reach it.
        focus: true

        Keys.onDownPressed: popup.moveFocus(1, 0)
        Keys.onUpPressed: popup.moveFocus(-1, -1)

        Repeater {
            id: entries
            model: popup.model

            WaitTimeItemView {
                required property int index
                required property var model
                text: model.text
                isCurrent: model.isCurrent
                objectName: "waitTimeItem" + index
                width: popup.availableWidth
                onItemSelected: {
                    popup.chosenByKeys = visualFocus
                    popup.suggestionSelected(index)
                    popup.close()
                }
            }
        }
    }
}
