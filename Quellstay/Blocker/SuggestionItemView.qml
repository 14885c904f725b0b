import QtQuick
import QtQuick.Controls
import QSTToolKit

// One suggestion under the entry field: the item's icon and name, highlighted under the pointer
// or when `highlighted` (the keyboard's row). A click anywhere on the row emits itemSelected().
// The keyboard stays in the field, which walks the rows.
ItemDelegate {
    id: suggestion
    property string name
    // The application's own icon, else the asset image (see SuggestionItemIcon).
    property string iconSource
    property string image
    // Whether the pointer is over the row.
    readonly property bool isMouseHover: hovered
    readonly property bool isLit: hovered || highlighted
    signal itemSelected()

    focusPolicy: Qt.NoFocus
    padding: 4
    leftPadding: 8
    Accessible.role: Accessible.ListItem
    Accessible.name: suggestion.name
    // The row the keyboard has come to: the field keeps the focus, the row is the selected one.
    Accessible.selectable: true
    Accessible.selected: suggestion.highlighted
    Accessible.onPressAction: if (enabled) clicked()
    background: Rectangle {
        radius: 5
        color: suggestion.isLit ? TKColor.purple6 : "transparent"
    }
    contentItem: Row {
        spacing: 8
        SuggestionItemIcon {
            anchors.verticalCenter: parent.verticalCenter
            iconSource: suggestion.iconSource
            imageName: suggestion.image
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: suggestion.availableWidth - 24
            text: suggestion.name
            elide: Text.ElideRight
            font: TKFont.interRegular16
            color: suggestion.isLit ? TKColor.gray1 : TKColor.gray5
        }
    }
    onClicked: suggestion.itemSelected()
}
