import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.impl
import QSTToolKit

// One permission: its name, what it is for, and a check mark once it is granted.
Rectangle {
    id: card

    required property string title
    required property string description
    required property bool isGranted

    // As tall as its words need, 100 at least; cards side by side take the taller one's height.
    implicitWidth: 280
    implicitHeight: Math.max(100, content.implicitHeight + 32)
    radius: 8
    color: TKColor.gray1
    border.width: 1
    border.color: TKColor.gray3
    Accessible.role: Accessible.StaticText
    Accessible.name: title + (isGranted ? ", granted" : ", not granted")
    Accessible.description: description

    // From the top, so that the titles of cards side by side line up whatever their descriptions'
    // lengths.
    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        Text {
            objectName: "cardTitle"
            text: card.title
            font: TKFont.interMedium16
            color: TKColor.purple5
            Layout.fillWidth: true
        }
        Text {
            objectName: "cardDescription"
            text: card.description
            font: TKFont.interRegular12
            color: TKColor.gray5
            wrapMode: Text.WordWrap
            lineHeight: 1.3
            Layout.fillWidth: true
        }
    }

    IconImage {
        objectName: "checkMark"
        visible: card.isGranted
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        source: TKImage.url("checkmark.circle")
        sourceSize.width: 18
        sourceSize.height: 18
        color: TKColor.green6
        Accessible.ignored: true
    }
}
