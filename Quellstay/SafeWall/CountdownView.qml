import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.SafeWall

// The countdown of the gate's wait road: the time left in three tiles, with "Continue in
// background" (hides the sheet, the wait goes on) and "Cancel" (drops the change; once the change
// is being sent the model refuses, saying so, and the sheet stays until it ends). The model counts
// down and runs the filed action once the wait has passed; this page only shows it.
Rectangle {
    id: page

    required property var strings
    required property TimerViewModel viewModel

    implicitWidth: 480
    implicitHeight: 339
    color: TKColor.backgroundMedium

    component Tile: ColumnLayout {
        id: tile

        // Not "value": an accessible item with a value property announces each change of it as
        // a change of value, which a static text has none of (screen readers' bridges reject it).
        property string amount
        property string unit

        spacing: 6
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: amount + " " + unit

        Rectangle {
            radius: 12
            color: "white"
            Layout.fillWidth: true
            Layout.preferredHeight: valueText.implicitHeight + 16

            Text {
                id: valueText
                objectName: "tileValue"
                anchors.centerIn: parent
                text: tile.amount
                font: TKFont.poppinsMedium40
                color: TKColor.purple6
            }
        }

        Text {
            objectName: "tileUnit"
            text: tile.unit
            font: TKFont.interMedium14
            color: TKColor.gray6
            Layout.alignment: Qt.AlignHCenter
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8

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
            objectName: "countdownHeader"
            text: page.strings.countdownHeaderText
            font: TKFont.poppinsSemiBold24
            color: TKColor.purple6
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
        }

        TKText {
            objectName: "countdownSubheader"
            text: page.viewModel.countdownSubheader
            font: TKFont.interRegular14
            color: TKColor.gray6
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
        }

        RowLayout {
            objectName: "tiles"
            spacing: 12
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 12

            Tile { objectName: "hoursTile"; amount: page.viewModel.hoursTile; unit: "Hours" }
            Tile { objectName: "minutesTile"; amount: page.viewModel.minutesTile; unit: "Minutes" }
            Tile { objectName: "secondsTile"; amount: page.viewModel.secondsTile; unit: "Seconds" }
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.preferredHeight: 36

            Item { Layout.fillWidth: true }

            MacOSProgressSpinner {
                objectName: "countdownSpinner"
                visible: page.viewModel.isLoading
                running: visible
                color: TKColor.gray6
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                Layout.rightMargin: 8
            }

            GatePageButton {
                objectName: "continueInBackgroundButton"
                text: page.strings.continueInBackgroundButtonText
                textColor: TKColor.gray6
                onClicked: page.viewModel.continueInBackground()
            }

            GatePageButton {
                objectName: "cancelButton"
                text: page.strings.cancelButtonTitle
                textColor: TKColor.purple6
                onClicked: page.viewModel.cancel()
            }
        }
    }

    ErrorAlert {
        objectName: "countdownAlert"
        presenter: page.viewModel.errorAlert
        buttonTitle: "OK"
    }
}
