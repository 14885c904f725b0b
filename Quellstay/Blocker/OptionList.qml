import QtQuick
import QtQuick.Layouts

// A column of option rows (OptionRow), one under the other, in which Up and Down move the keyboard
// focus from row to row; the choice itself changes only when a row is pressed.
ColumnLayout {
    id: list
    spacing: 0

    // The rows' buttons, top first.
    function buttons() {
        const found = []
        for (let i = 0; i < list.children.length; ++i) {
            const row = list.children[i]
            if (!row.visible)
                continue
            for (let j = 0; j < row.children.length; ++j) {
                if (row.children[j].objectName === "optionButton")
                    found.push(row.children[j])
            }
        }
        return found
    }

    // Moves the focus `step` rows on from the focused one, staying at the ends; false when no row
    // of the list has the focus.
    function moveFocus(step) {
        const rows = list.buttons()
        const at = rows.indexOf(list.Window.activeFocusItem)
        if (at < 0)
            return false
        const to = Math.max(0, Math.min(rows.length - 1, at + step))
        rows[to].forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    Keys.onUpPressed: event => event.accepted = list.moveFocus(-1)
    Keys.onDownPressed: event => event.accepted = list.moveFocus(1)
}
