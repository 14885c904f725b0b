import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// One device of the device page: its icon (purple when active, red otherwise), model name, last
// use and delete button, over a divider except under the last row. Reads the row's roles.
Column {
    id: row

    required property string name
    required property string lastUsed
    required property string icon
    required property bool isActive
    required property bool showsDivider

    signal deleteClicked()

    Accessible.role: Accessible.ListItem
    Accessible.name: row.name

    RowLayout {
        width: row.width
        height: 55
        spacing: 16

        IconImage {
            objectName: "deviceIcon"
            Layout.leftMargin: 8
            sourceSize.width: 24
            sourceSize.height: 24
            source: TKImage.url(row.icon)
            color: row.isActive ? TKColor.purple6 : TKColor.red4
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true

            Text {
                objectName: "deviceName"
                text: row.name
                font: TKFont.interMedium16
                color: TKColor.gray5
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            TKText {
                objectName: "deviceLastUsed"
                text: row.lastUsed
                font: TKFont.interMedium12
                color: TKColor.gray5
                Layout.fillWidth: true
            }
        }
        T.AbstractButton {
            objectName: "deleteDeviceButton"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            Layout.rightMargin: 8
            onClicked: row.deleteClicked()
            Accessible.role: Accessible.Button
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: qsTr("Remove %1").arg(row.name)

            contentItem: Item {
                IconImage {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    sourceSize.width: 20
                    sourceSize.height: 20
                    source: TKImage.url("close-icon")
                    color: TKColor.gray5
                }
            }

            TKFocusRing {
                radius: 6
            }
        }
    }

    Rectangle {
        objectName: "deviceDivider"
        visible: row.showsDivider
        width: row.width
        height: 1
        color: TKColor.gray3
    }
}
