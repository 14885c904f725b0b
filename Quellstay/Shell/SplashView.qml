import QtQuick
import QtQuick.Controls.Basic
import QSTToolKit
import Quellstay.Shell

// The splash: the clip covering the whole rounded page, a spinner 150 px below the centre once
// the clip has ended (or when there is none), and a line of status text when start-up has one.
//
// The spinner turns smoothly for its first seconds. A wait that goes on (a keyring that stays
// locked, a service that does not answer) turns it a step a second: it still moves, and
// the window is no longer drawn at the display's rate for as long as the wait lasts.
Item {
    id: root

    required property SplashViewModel viewModel
    property bool loaderStepping: false

    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("Quellstay is starting")

    TKWindowGround {
        id: ground
        anchors.fill: parent
        color: TKColor.purple6

        SplashVideoItem {
            anchors.fill: parent
            radius: ground.radius
            player: root.viewModel.player
        }
    }

    Timer {
        interval: 5000
        running: root.viewModel.displayLoader && !root.loaderStepping
        onTriggered: root.loaderStepping = true
    }

    BusyIndicator {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 150
        running: root.viewModel.displayLoader && !root.loaderStepping
        visible: running
        palette.dark: TKColor.purple1
        Accessible.name: qsTr("Starting")
    }

    Item {
        id: steppedLoader

        property int step: 0

        anchors.centerIn: parent
        anchors.verticalCenterOffset: 150
        width: 60
        height: 60
        visible: root.viewModel.displayLoader && root.loaderStepping
        rotation: step * 45
        Accessible.role: Accessible.Indicator
        Accessible.name: qsTr("Starting")

        Timer {
            interval: 1000
            repeat: true
            running: steppedLoader.visible
            onTriggered: steppedLoader.step = (steppedLoader.step + 1) % 8
        }

        Repeater {
            model: 8

            Rectangle {
                id: dot

                required property int index

                width: 8
                height: 8
                radius: 4
                color: TKColor.purple1
                opacity: (dot.index + 1) / 8
                // On a circle of 20 px about the centre of the 60 px item.
                x: 26 + 20 * Math.cos(dot.index * Math.PI / 4)
                y: 26 + 20 * Math.sin(dot.index * Math.PI / 4)
            }
        }
    }

    TKText {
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
    }
}
