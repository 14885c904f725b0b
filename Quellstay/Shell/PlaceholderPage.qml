import QtQuick
import QSTToolKit

// A plain page that names its window, until the screen itself is built.
TKWindowGround {
    id: page

    required property string title

    color: TKColor.backgroundLight
    Accessible.role: Accessible.Pane
    Accessible.name: page.title

    Column {
        anchors.centerIn: parent
        spacing: 12

        TKText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.title
            font: TKFont.poppinsSemiBold24
            color: TKColor.gray6
        }
    }
}
