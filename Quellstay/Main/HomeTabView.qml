import QtQuick
import QtQuick.Layouts
import QSTToolKit
import Quellstay.Main

// The home tab: on a gradient from the level's tint, the status card (picture, title, subtitle,
// and the way back to protection while it is stopped) on the left and the Blocker and Monitor
// cards on the right; only a spinner, with a line saying that protection waits for the service,
// while a protection configuration loads and none is held.
Item {
    id: home

    required property HomeTabViewModel viewModel

    Rectangle {
        objectName: "homeGradient"
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: TKColor.named(home.viewModel.tintColor) }
            GradientStop { position: 1; color: TKColor.gray1 }
        }
    }

    MacOSProgressSpinner {
        id: spinner
        objectName: "homeSpinner"
        anchors.centerIn: parent
        visible: home.viewModel.showsSpinner
        color: TKColor.gray6
    }

    TKText {
        objectName: "homeWaitingText"
        anchors.top: spinner.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: 360
        visible: home.viewModel.showsSpinner
        text: home.viewModel.waitingText
        textFormat: Text.PlainText
        font: TKFont.interRegular16
        color: TKColor.gray6
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    Row {
        objectName: "homeContent"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -5
        visible: !home.viewModel.showsSpinner

        Item {
            width: 360
            height: statusColumn.implicitHeight

            Column {
                id: statusColumn
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8

                Image {
                    objectName: "statusImage"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 208
                    height: 208
                    sourceSize.width: 208
                    sourceSize.height: 208
                    source: TKImage.url(home.viewModel.imageName)
                    Accessible.role: Accessible.Graphic
                    Accessible.name: home.viewModel.title
                }

                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 267
                    spacing: 6

                    Text {
                        objectName: "statusTitle"
                        width: parent.width
                        text: home.viewModel.title
                        textFormat: Text.PlainText
                        font: TKFont.poppinsSemiBold24
                        color: TKColor.purple6
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    TKText {
                        objectName: "statusSubtitle"
                        width: parent.width
                        text: home.viewModel.subtitle
                        textFormat: Text.PlainText
                        font: TKFont.interRegular16
                        color: TKColor.gray6
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                }

                // The service refuses the sign-in: the way to a new one.
                TKRoundedButton {
                    objectName: "signInAgainButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: home.viewModel.showsSignInAgain
                    width: 214
                    height: 36
                    text: home.viewModel.signInAgainTitle
                    foregroundColor: TKColor.gray1
                    backgroundColor: TKColor.purple6
                    strokeColor: TKColor.purple6
                    stroke: 2
                    cornerRadius: 25
                    textFont: TKFont.interMedium16
                    onClicked: home.viewModel.signInAgain()
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                }

                // Protection is switched on but not running: the way back to it.
                TKRoundedButton {
                    objectName: "restoreProtectionButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: home.viewModel.showsRestoreProtection
                    width: 214
                    height: 36
                    text: home.viewModel.restoreProtectionTitle
                    foregroundColor: TKColor.gray1
                    backgroundColor: TKColor.purple6
                    strokeColor: TKColor.purple6
                    stroke: 2
                    cornerRadius: 25
                    textFont: TKFont.interMedium16
                    onClicked: home.viewModel.restoreProtection()
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                }
            }
        }

        Item {
            width: 360
            height: cards.implicitHeight
            visible: home.viewModel.showsCards

            Column {
                id: cards
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 32
                spacing: 8

                ControlView {
                    objectName: "blockerCard"
                    width: parent.width
                    card: home.viewModel.blockerCard
                }

                ControlView {
                    objectName: "monitorCard"
                    width: parent.width
                    card: home.viewModel.monitorCard
                }
            }
        }
    }
}
