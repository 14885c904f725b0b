import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// One entry of the wait-time list: its text, highlighted while the pointer is over it, and a
// mark on the wait set now. A click emits itemSelected().
T.AbstractButton {
    id: item
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    property bool isCurrent: false

    signal itemSelected()

    hoverEnabled: true
    // Checked while it is the wait set now, so that the control itself tells assistive technology
    // its checked state (it overrides what the attached Accessible says); the choice stays the
    // model's.
    checkable: true
    checked: item.isCurrent
    // A click toggles the mark: the model's choice decides it again.
    onToggled: checked = Qt.binding(() => item.isCurrent)
    padding: 4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    onClicked: item.itemSelected()

    Accessible.role: Accessible.MenuItem
    Accessible.onPressAction: if (enabled) clicked()
    Accessible.onToggleAction: if (enabled) clicked()
    Accessible.name: item.text

    background: Rectangle {
        radius: 5
        color: item.hovered ? TKColor.purple6 : "transparent"
    }

    // The content names its parts by id, so it is made with the control rather than deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: label.implicitWidth + mark.width + 8
        implicitHeight: Math.max(label.implicitHeight, mark.height)

        Text {
            id: label
            anchors.left: parent.left
            anchors.right: mark.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: TKFont.interRegular16
            color: item.hovered ? TKColor.gray1 : TKColor.gray6
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
        }
        IconImage {
            id: mark
            objectName: "currentMark"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: item.isCurrent
            width: 16
            height: 16
            sourceSize.width: 16
            sourceSize.height: 16
            source: TKImage.url("checkmark.circle")
            color: item.hovered ? TKColor.gray1 : TKColor.purple6
        }
    }

    TKFocusRing {
        radius: 5
        offset: -1
    }
}
