import QtQuick
import QtQuick.Controls.Basic
import QSTToolKit
import Quellstay.Shell

// The splash: the clip covering the whole rounded page, a spinner 150 px below the centre once
// the clip has ended (or when there is none), and a line of status text when start-up has one.
Item {
    id: root

    required property SplashViewModel viewModel

    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("Quellstay is starting")

    Rectangle {
        id: ground
        anchors.fill: parent
        radius: 12
        color: TKColor.purple6

        SplashVideoItem {
            anchors.fill: parent
            radius: ground.radius
            player: root.viewModel.player
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 150
        running: root.viewModel.displayLoader
        visible: running
        palette.dark: TKColor.purple1
        Accessible.name: qsTr("Starting")
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        width: parent.width - 80
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: text.length > 0
        text: root.viewModel.statusText
        color: TKColor.purple1
        font: TKFont.interRegular16
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
