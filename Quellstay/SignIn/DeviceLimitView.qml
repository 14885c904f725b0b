import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.SignIn

// The device-limit notice: why the sign-in was refused, and a "Contact us" link that writes a
// mail to support. Its close button clears the view model's flag, which closes it. The view model
// may go before the notice (as the application quits): its texts then read empty.
Rectangle {
    id: notice

    required property AuthViewModel viewModel
    // The picture's side; a small window gives it less.
    property real imageSize: 208

    color: TKColor.backgroundMedium
    // The sheet that holds it is the dialog.
    Accessible.role: Accessible.Pane
    Accessible.name: viewModel?.deviceLimitTitle ?? ""

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 20

        T.Button {
            id: closeButton
            objectName: "deviceLimitClose"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Layout.alignment: Qt.AlignRight
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            Accessible.role: Accessible.Button
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: qsTr("Close")
            contentItem: IconImage {
                source: TKImage.url("close-icon")
                sourceSize.width: 20
                sourceSize.height: 20
                color: TKColor.purple6
                fillMode: Image.Pad
            }
            background: Item { }
            onClicked: notice.viewModel.isDeviceLimitViewPresented = false

            // Inside its frame: it sits at the top edge of the sheet, which cuts what lies above.
            TKFocusRing {
                radius: 6
                offset: -3
            }
        }

        Image {
            source: TKImage.url("device-limit")
            sourceSize.width: notice.imageSize
            sourceSize.height: notice.imageSize
            Layout.preferredWidth: notice.imageSize
            Layout.preferredHeight: notice.imageSize
            Layout.alignment: Qt.AlignHCenter
            Accessible.ignored: true
        }

        TKText {
            objectName: "deviceLimitTitle"
            text: notice.viewModel?.deviceLimitTitle ?? ""
            font: TKFont.poppinsSemiBold24
            color: TKColor.purple6
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
        }

        TKText {
            objectName: "deviceLimitBody"
            text: notice.viewModel?.deviceLimitBody ?? ""
            font: TKFont.interRegular16
            color: TKColor.purple6
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6

            TKText {
                objectName: "needHelpText"
                text: notice.viewModel?.needHelpText ?? ""
                font: TKFont.interRegular16
                color: TKColor.purple6
                Layout.alignment: Qt.AlignBaseline
            }

            T.Button {
                id: contactUs
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                objectName: "contactUs"
                text: notice.viewModel?.contactUsText ?? ""
                padding: 0
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                Layout.alignment: Qt.AlignBaseline
                Accessible.role: Accessible.Link
                Accessible.onPressAction: if (enabled) clicked()
                Accessible.name: text
                background: Item { }
                contentItem: Text {
                    objectName: "contactUsLabel"
                    text: contactUs.text
                    font.family: TKFont.interRegular16.family
                    font.pixelSize: TKFont.interRegular16.pixelSize
                    font.underline: true
                    color: TKColor.purple6
                }
                onClicked: notice.viewModel.contactSupport()

                TKFocusRing {
                    radius: 4
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
