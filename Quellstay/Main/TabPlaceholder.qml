import QtQuick
import QSTToolKit

// A tab whose screen is still to come: its name on the window's background.
Rectangle {
    id: placeholder

    property string title

    color: TKColor.gray1
    Accessible.role: Accessible.Pane
    Accessible.name: placeholder.title

    TKText {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -5
        text: placeholder.title
        font: TKFont.poppinsSemiBold24
        color: TKColor.gray5
    }
}
