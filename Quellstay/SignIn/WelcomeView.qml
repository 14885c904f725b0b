import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.SignIn

// The welcome page (720 x 480): the logo with "Sign in" and "Create an account" on the dark left
// half, a picture on the right half, under the window header's close and minimise buttons.
Item {
    id: root

    required property WelcomeViewModel viewModel

    width: 720
    height: 480
    Accessible.role: Accessible.Pane
    Accessible.name: "Welcome to Quellstay"

    TKWindowGround {
        id: frame
        anchors.fill: parent
        clip: true
        color: "transparent"

        // First, so that it is read (and walked by Tab) first; it lies over the content.
        TKWindowHeader {
            z: 1
            anchors.fill: parent
            mode: TKWindowHeader.Mode.Overlay
            // The buttons lie over the light picture of the right half.
            color: TKColor.purple6
            displayLogo: false
            background: "transparent"
        }

        Row {
            anchors.fill: parent

            Rectangle {
                id: leftPanel
                objectName: "leftPanel"
                width: 360
                height: parent.height
                color: "#192542"
                clip: true

                Rectangle {
                    width: 264
                    height: 264
                    radius: 132
                    color: Qt.rgba(1, 1, 1, 0.09)
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -180 - 132 + 60
                }
                Rectangle {
                    width: 264
                    height: 264
                    radius: 132
                    color: Qt.rgba(1, 1, 1, 0.08)
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: parent.height + 180 - 132 - 60
                }

                ColumnLayout {
                    anchors.centerIn: parent
                    spacing: 32

                    Image {
                        source: TKImage.url("logo-onboarding")
                        sourceSize.width: 200
                        sourceSize.height: 120
                        Layout.alignment: Qt.AlignHCenter
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "Quellstay"
                    }

                    TKRoundedButton {
                        objectName: "signInButton"
                        text: root.viewModel.signInButton
                        foregroundColor: TKColor.gray1
                        backgroundColor: Qt.rgba(TKColor.gray1.r, TKColor.gray1.g, TKColor.gray1.b, 0.1)
                        // An outline in full, so that the main action stands out from the dark
                        // panel (a faint one read as a disabled button).
                        strokeColor: TKColor.gray1
                        stroke: 1
                        cornerRadius: 40
                        textFont: TKFont.interMedium14
                        rightIcon: TKImage.url("arrow.right")
                        rightIconForegroundColor: TKColor.gray1
                        overDarkGround: true
                        Layout.preferredWidth: 191
                        Layout.preferredHeight: 40
                        Layout.alignment: Qt.AlignHCenter
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        onClicked: root.viewModel.signIn()
                    }

                    T.Button {
                        id: createAccount
                        objectName: "createAccountButton"
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        text: root.viewModel.createAnAccountButton
                        Layout.preferredWidth: 150
                        Layout.preferredHeight: 40
                        Layout.alignment: Qt.AlignHCenter
                        Accessible.role: Accessible.Link
                        Accessible.onPressAction: if (enabled) clicked()
                        Accessible.name: text
                        background: Rectangle { color: Qt.rgba(1, 1, 1, 0.001) }
                        contentItem: Text {
                            text: createAccount.text
                            font: TKFont.interMedium14
                            color: TKColor.gray1
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: root.viewModel.createAccount()

                        TKFocusRing {
                            radius: 4
                            overDarkGround: true
                        }
                    }
                }
            }

            Image {
                objectName: "rightPanel"
                width: 360
                height: parent.height
                source: TKImage.url("background-onboarding")
                sourceSize.width: 360
                sourceSize.height: 480
                fillMode: Image.Stretch
                Accessible.ignored: true
            }
        }
    }
}
