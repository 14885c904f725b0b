import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.impl
import QSTToolKit

// The head of a gate page: an icon, a title and a description, centred one under the other.
ColumnLayout {
    id: header

    // The name of an image (TKImage).
    property string icon
    property int iconSize: 24
    property string title
    property string description

    spacing: 8

    IconImage {
        objectName: "headerIcon"
        source: TKImage.url(header.icon)
        sourceSize.width: header.iconSize
        sourceSize.height: header.iconSize
        color: TKColor.purple6
        Layout.preferredWidth: header.iconSize
        Layout.preferredHeight: header.iconSize
        Layout.alignment: Qt.AlignHCenter
        Accessible.ignored: true
    }

    TKText {
        objectName: "headerTitle"
        text: header.title
        font: TKFont.poppinsSemiBold24
        color: TKColor.purple6
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Accessible.role: Accessible.Heading
    }

    TKText {
        objectName: "headerDescription"
        text: header.description
        font: TKFont.interRegular14
        color: TKColor.gray6
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
    }
}
