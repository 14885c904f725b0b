import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// One row of the About menu: an icon, the text and a chevron over a divider. The whole row takes
// clicks.
Column {
    id: item

    property string icon
    property string text
    property color color: TKColor.gray5
    property color textColor: TKColor.gray5

    signal tapped()

    T.AbstractButton {
        objectName: "menuButton"
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        width: item.width
        implicitHeight: 40
        topPadding: 8
        bottomPadding: 8
        onClicked: item.tapped()
        Accessible.role: Accessible.Button
        Accessible.onPressAction: if (enabled) clicked()
        Accessible.name: item.text

        background: Rectangle {
            color: TKColor.gray1
            opacity: 0.0001
        }

        contentItem: RowLayout {
            spacing: 16

            IconImage {
                objectName: "menuIcon"
                sourceSize.width: 20
                sourceSize.height: 20
                source: TKImage.url(item.icon)
                color: item.color
            }
            Text {
                objectName: "menuText"
                text: item.text
                font: TKFont.interMedium16
                color: item.textColor
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            IconImage {
                objectName: "menuChevron"
                Layout.rightMargin: 8
                sourceSize.width: 16
                sourceSize.height: 16
                source: TKImage.url("chevron.right")
                color: TKColor.purple6
            }
        }

        TKFocusRing {
            radius: 8
        }
    }

    Rectangle {
        width: item.width
        height: 1
        color: TKColor.gray3
    }
}
