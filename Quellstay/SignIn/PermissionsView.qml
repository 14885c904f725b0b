import QtQuick
import QtQuick.Layouts
import QSTToolKit
import Quellstay.SignIn

// The permissions page (720 x 480): why the grants are needed, one card per grant, and one
// button: "Grant permission" while one is missing, "All Set" (on to the main window) after.
Item {
    id: root

    required property PermissionsViewModel viewModel

    width: 720
    height: 480
    Accessible.role: Accessible.Pane
    Accessible.name: "Permissions"

    TKWindowGround {
        anchors.fill: parent
        clip: true
        color: TKColor.gray1

        // First, so that it is read (and walked by Tab) first; it lies over the content.
        TKWindowHeader {
            z: 1
            anchors.fill: parent
            mode: TKWindowHeader.Mode.Overlay
            color: TKColor.purple5
            displayLogo: true
            background: "transparent"
            onClosed: root.viewModel.windowClosed()
        }

        Image {
            anchors.fill: parent
            source: "qrc:/Resources/images/background-shielded.png"
            fillMode: Image.PreserveAspectCrop
            Accessible.ignored: true
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: TKColor.gray1 }
                GradientStop { position: 0.25; color: TKColor.gray1 }
                GradientStop { position: 0.5; color: TKColor.gray1 }
                GradientStop { position: 0.75; color: Qt.rgba(TKColor.gray1.r, TKColor.gray1.g, TKColor.gray1.b, 0.1) }
                GradientStop { position: 1.0; color: Qt.rgba(TKColor.gray1.r, TKColor.gray1.g, TKColor.gray1.b, 0.001) }
            }
        }

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 32

            ColumnLayout {
                Layout.preferredWidth: 462
                Layout.alignment: Qt.AlignHCenter
                spacing: 16

                TKText {
                    text: qsTr("Permissions")
                    font: TKFont.poppinsMedium28
                    color: TKColor.purple6
                    Layout.alignment: Qt.AlignHCenter
                    Accessible.role: Accessible.Heading
                }
                TKText {
                    text: qsTr("At Quellstay, your digital wellness is our top priority. These permissions are essential for us to effectively fulfil our mission!")
                    font: TKFont.interRegular14
                    color: TKColor.purple6
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    lineHeight: 1.4
                    Layout.fillWidth: true
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8

                PermissionCard {
                    objectName: "accessibilityCard"
                    Layout.fillHeight: true
                    title: "Accessibility"
                    description: "Enables the app to read on-screen text for monitoring features."
                    isGranted: root.viewModel.isAccessibilityGranted
                }
                PermissionCard {
                    objectName: "automationCard"
                    Layout.fillHeight: true
                    title: root.viewModel.automationTitle
                    description: root.viewModel.automationDescription
                    isGranted: root.viewModel.isAutomationGranted
                }
            }

            // A browser started before accessibility was switched on: what to do about it.
            Rectangle {
                objectName: "browserNotice"
                visible: root.viewModel.browserNotice !== ""
                color: TKColor.red1
                radius: 8
                border.width: 1
                border.color: TKColor.red4
                Layout.preferredWidth: 568
                Layout.preferredHeight: noticeText.implicitHeight + 16
                Layout.alignment: Qt.AlignHCenter
                Accessible.role: Accessible.AlertMessage
                Accessible.name: root.viewModel.browserNotice

                TKText {
                    id: noticeText
                    anchors.fill: parent
                    anchors.margins: 8
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    text: root.viewModel.browserNotice
                    font: TKFont.interRegular12
                    color: TKColor.gray6
                    wrapMode: Text.WordWrap
                    verticalAlignment: Text.AlignVCenter
                }
            }

            TKRoundedButton {
                objectName: "permissionsButton"
                // Over the dark lower part of the page: a light ring.
                overDarkGround: true
                text: root.viewModel.buttonTitle
                foregroundColor: TKColor.gray1
                backgroundColor: TKColor.purple6
                strokeColor: TKColor.purple6
                stroke: 2
                cornerRadius: 25
                textFont: TKFont.interMedium16
                Layout.preferredWidth: 214
                Layout.maximumHeight: 36
                Layout.alignment: Qt.AlignHCenter
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: root.viewModel.buttonTapped()
            }
        }
    }
}
