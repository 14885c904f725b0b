import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.SafeWall

// The first page of the gate's wait road: names the wait and offers to start the countdown of
// the filed action, or to cancel the change.
Rectangle {
    id: page

    required property var strings
    required property TimerViewModel viewModel
    // The filing this page was opened for.
    required property string modeId

    implicitWidth: 480
    implicitHeight: 268
    color: TKColor.backgroundMedium

    Flickable {
        id: scroller
        objectName: "waitScroller"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 16)
        boundsBehavior: Flickable.StopAtBounds
        Basic.ScrollBar.vertical: Basic.ScrollBar {
            // Only while the content overflows: an "as needed" bar shown once during the first layout,
            // when the wrapped texts are briefly taller, would stay on screen while it fades out.
            policy: Basic.ScrollBar.AlwaysOn
            visible: scroller.contentHeight > scroller.height
        }

        ColumnLayout {
            id: column
            x: 32
            y: (scroller.contentHeight - implicitHeight) / 2
            width: scroller.width - 64
            spacing: 16

            IconImage {
                objectName: "timeIcon"
                source: TKImage.url("time-icon")
                sourceSize.width: 24
                sourceSize.height: 24
                color: TKColor.purple6
                Layout.alignment: Qt.AlignHCenter
                Accessible.ignored: true
            }

            TKText {
                objectName: "waitTitle"
                text: page.strings.title
                font: TKFont.poppinsMedium32
                color: TKColor.purple6
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
            }

            TKText {
                objectName: "waitDescription"
                text: page.viewModel.waitDescription
                font: TKFont.interRegular14
                color: TKColor.purple6
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
            }

            RowLayout {
                spacing: 0
                Layout.fillWidth: true
                Layout.preferredHeight: 44

                Item { Layout.fillWidth: true }

                GatePageButton {
                    objectName: "startCountdownButton"
                    text: page.strings.startCountdownButtonTitle
                    textColor: TKColor.gray6
                    enabled: page.viewModel.canStartCountdown
                    onClicked: page.viewModel.startCountdown(page.modeId)
                }

                GatePageButton {
                    objectName: "cancelButton"
                    text: page.strings.cancelButtonTitle
                    textColor: TKColor.purple6
                    onClicked: page.viewModel.cancel()
                }
            }
        }
    }

    ErrorAlert {
        objectName: "waitAlert"
        presenter: page.viewModel.errorAlert
        buttonTitle: "OK"
    }
}
