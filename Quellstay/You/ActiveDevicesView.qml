import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.You

// The summary bar of the device page: "Active devices", the active count and "/" with the limit.
// Green within the limit, red at or over it; neutral grey, without a limit, until it has loaded.
Rectangle {
    id: bar

    required property ManageDevicesViewModel viewModel
    // Within the limit a darker shade of green6, which itself reads at under 4.5:1 on green1.
    readonly property color tint: !bar.viewModel.isLimitKnown ? TKColor.gray5
        : bar.viewModel.isWithinLimit ? Qt.darker(TKColor.green6, 1.25) : TKColor.red4

    implicitHeight: 56
    radius: 12
    color: !bar.viewModel.isLimitKnown ? TKColor.lightGray2 : bar.viewModel.isWithinLimit ? TKColor.green1 : TKColor.red1
    Accessible.role: Accessible.StaticText
    Accessible.name: bar.viewModel.strings.activeDevicesText + " " + bar.viewModel.activeCount + bar.viewModel.limitText

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 2

        IconImage {
            objectName: "summaryIcon"
            sourceSize.width: 20
            sourceSize.height: 20
            source: TKImage.url("phone-icon-2")
            color: bar.tint
        }
        Text {
            objectName: "summaryLabel"
            Layout.leftMargin: 6
            text: bar.viewModel.strings.activeDevicesText
            font: TKFont.interRegular16
            color: bar.tint
        }
        Item {
            Layout.fillWidth: true
        }
        Text {
            objectName: "activeCount"
            text: bar.viewModel.activeCount
            font: TKFont.poppinsSemiBold24
            color: bar.tint
        }
        Text {
            objectName: "deviceLimit"
            text: bar.viewModel.limitText
            font: TKFont.interMedium16
            color: TKColor.gray5
        }
    }
}
