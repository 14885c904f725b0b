import QtQuick
import QtQuick.Controls
import QSTToolKit

// A limit's sheet, 328 by 271: its title, its entry, then "Cancel" and "OK". The picker model
// edits a copy and commits it on an accepted OK; its refusals show in the sheet's alert. Return
// presses the focused button, or OK from a field; Escape does what Cancel does. Assistive
// technology knows it as a dialog named by its title.
Popup {
    id: sheet
    property string title
    property bool open: false
    property var picker
    property Component content

    visible: open
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: 328
    height: 271
    padding: 24
    background: Rectangle { radius: 28; color: "#EDEFFF" }
    contentItem: Column {
        spacing: 20
        Keys.onEscapePressed: sheet.picker.cancel()
        Keys.onReturnPressed: {
            if (!SheetKeys.pressFocused(Window.activeFocusItem))
                sheet.picker.accept()
        }
        Keys.onEnterPressed: {
            if (!SheetKeys.pressFocused(Window.activeFocusItem))
                sheet.picker.accept()
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: sheet.title
            font: TKFont.interMedium16
            color: TKColor.interventionBlackPurple
        }
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: sheet.content
        }
        Row {
            anchors.right: parent.right
            spacing: 16
            SheetButton {
                objectName: "sheetCancel"
                text: "Cancel"
                onClicked: sheet.picker.cancel()
            }
            SheetButton {
                objectName: "sheetOk"
                text: "OK"
                onClicked: sheet.picker.accept()
            }
        }
    }
    ErrorAlert { presenter: sheet.picker ? sheet.picker.error : null }
}
