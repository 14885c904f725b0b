import QtQuick
import QtQuick.Layouts
import QSTToolKit

// The captions over the rule lists' switch columns: "Blocker" and "Monitor", each centred in a
// 60-point column, so that they stand over the switches of the rows below.
RowLayout {
    spacing: 8

    Item { Layout.fillWidth: true }
    Text {
        objectName: "blockerCaption"
        Layout.preferredWidth: 60
        horizontalAlignment: Text.AlignHCenter
        text: "Blocker"
        font: TKFont.interMedium12
        color: TKColor.gray5
    }
    Text {
        objectName: "monitorCaption"
        Layout.preferredWidth: 60
        Layout.rightMargin: 16
        horizontalAlignment: Text.AlignHCenter
        text: "Monitor"
        font: TKFont.interMedium12
        color: TKColor.gray5
    }
}
