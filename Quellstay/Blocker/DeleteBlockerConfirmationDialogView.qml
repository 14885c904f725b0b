import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// Asks before a rule or a keyword is deleted. "Delete" emits deleteConfirmed() and leaves closing
// to the owner, which clears its pending deletion; "Cancel" emits cancelled(). The owner binds
// `visible` to its pending deletion, so the dialog never closes itself. Escape does what "Cancel"
// does; Return presses the focused button. Assistive technology knows it as a dialog named by its
// title.
TKSheet {
    id: dialog

    property string triggerBlockerName

    signal deleteConfirmed()
    signal cancelled()

    title: "Are you sure?"
    implicitWidth: 360
    padding: 24
    onCancelRequested: dialog.cancelled()

    background: Rectangle {
        radius: 20
        color: TKColor.backgroundMedium
    }

    IconImage {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 24
        height: 24
        sourceSize.width: 24
        sourceSize.height: 24
        source: TKImage.url("delete")
        color: dialog.palette.highlight
    }
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.title
        font: TKFont.poppinsSemiBold20
        color: TKColor.purple6
    }
    TKText {
        objectName: "deleteMessage"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Monitor and Blocker will stop working for \u201C" + dialog.triggerBlockerName
            + "\u201D\n\n(You will need to pass your Safe Wall)"
        font: TKFont.interRegular14
        color: TKColor.gray6
    }

    buttons: Row {
        anchors.right: parent.right
        spacing: 0
        // Each label pads out to a 36-point high frame that takes the clicks.
        T.AbstractButton {
            objectName: "cancelDeleteButton"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            padding: 8
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: Math.max(36, implicitContentHeight + topPadding + bottomPadding)
            onClicked: dialog.cancelled()
            Accessible.role: Accessible.Button
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: "Cancel"
            contentItem: Text {
                text: "Cancel"
                font: TKFont.interMedium14
                color: TKColor.gray6
                verticalAlignment: Text.AlignVCenter
            }

            TKFocusRing {
                radius: 8
            }
        }
        T.AbstractButton {
            objectName: "confirmDeleteButton"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            padding: 8
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: Math.max(36, implicitContentHeight + topPadding + bottomPadding)
            onClicked: dialog.deleteConfirmed()
            Accessible.role: Accessible.Button
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: "Delete"
            contentItem: Text {
                text: "Delete"
                font: TKFont.interMedium14
                color: TKColor.red4
                verticalAlignment: Text.AlignVCenter
            }

            TKFocusRing {
                radius: 8
            }
        }
    }
}
