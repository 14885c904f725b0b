import QtQuick
import QSTToolKit

// A limit's sheet, 328 by 271: its title, its entry, then "Cancel" and "OK". The picker model
// edits a copy and commits it on an accepted OK; its refusals show in the sheet's alert. Return
// presses the focused button, or OK from a field; Escape does what Cancel does. Assistive
// technology knows it as a dialog named by its title.
TKSheet {
    id: sheet
    property bool open: false
    property var picker
    property Component content

    visible: open
    implicitWidth: 328
    implicitHeight: 271
    padding: 24
    returnAccepts: true
    background: Rectangle { radius: 28; color: "#EDEFFF" }
    onCancelRequested: sheet.picker.cancel()
    onAcceptRequested: sheet.picker.accept()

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

    buttons: Row {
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

    ErrorAlert { presenter: sheet.picker ? sheet.picker.error : null }
}
