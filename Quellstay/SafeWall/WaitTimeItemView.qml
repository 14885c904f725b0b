import QtQuick
import QtQuick.Templates as T
import QSTToolKit

// One entry of the wait-time list: its text, highlighted while the pointer is over it. A click
// emits itemSelected().
T.AbstractButton {
    id: item

    signal itemSelected()

    hoverEnabled: true
    padding: 4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    onClicked: item.itemSelected()

    Accessible.role: Accessible.MenuItem
    Accessible.onPressAction: clicked()
    Accessible.name: item.text

    background: Rectangle {
        radius: 5
        color: item.hovered ? TKColor.purple6 : "transparent"
    }

    contentItem: Text {
        text: item.text
        font: TKFont.interRegular16
        color: item.hovered ? TKColor.gray1 : TKColor.gray6
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }
}
