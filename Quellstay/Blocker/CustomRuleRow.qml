import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// One custom rule or keyword: the title with its chevron and the Block and Monitor switches;
// expanded, also when the rule acts, what it does, and its edit (rules only) and delete
// buttons. The row keeps no state: everything is read from and written to its row model.
Item {
    id: row

    // The row model (CustomBlockRuleItemViewModel or CustomTriggerWordViewModel).
    required property var rowModel
    property bool canEdit: true

    signal editClicked()
    signal deleteClicked()

    readonly property bool expanded: rowModel ? rowModel.isExpanded : false

    implicitHeight: frame.height

    Rectangle {
        id: frame
        objectName: "ruleFrame"
        x: 16
        width: row.width - 32
        height: column.implicitHeight
        radius: 10
        clip: true
        color: "transparent"

        Column {
            id: column
            width: parent.width

            Rectangle {
                objectName: "ruleHeader"
                width: parent.width
                height: header.implicitHeight + 24
                color: row.expanded ? TKColor.backgroundLight : "transparent"

                RowLayout {
                    id: header
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                    spacing: 8

                    T.AbstractButton {
                        objectName: "ruleTitleButton"
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Layout.leftMargin: 16
                        Layout.fillWidth: true
                        Layout.minimumWidth: 150
                        implicitHeight: Math.max(title.implicitHeight, 12)
                        onClicked: row.rowModel.isExpanded = !row.rowModel.isExpanded
                        Accessible.role: Accessible.Button
                        Accessible.onPressAction: if (enabled) clicked()
                        Accessible.name: row.rowModel.title
                        Accessible.description: row.expanded ? qsTr("Collapse") : qsTr("Expand")

                        // The content names its parts by id, so it is made with the control rather than deferred.
                        contentItem: Item { // qmllint disable deferred-property-id
                            Text {
                                id: title
                                objectName: "ruleTitle"
                                width: Math.min(implicitWidth, parent.width - 20)
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.rowModel.title
                                font: TKFont.interMedium14
                                color: TKColor.gray5
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                            IconImage {
                                objectName: "ruleChevron"
                                x: title.width + 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: 12
                                height: 12
                                sourceSize.width: 12
                                sourceSize.height: 12
                                source: TKImage.url(row.expanded ? "chevron.up" : "chevron.down")
                                color: TKColor.gray5
                            }
                        }

                        TKFocusRing {
                            radius: 4
                        }
                    }

                    Item {
                        Layout.preferredWidth: 60
                        Layout.preferredHeight: 24
                        TKToggleStyle {
                            objectName: "blockSwitch"
                            anchors.centerIn: parent
                            activeColor: TKColor.purple6
                            enabled: row.rowModel.isBlockerEnabled
                            checked: row.rowModel.isBlocked
                            onToggled: {
                                row.rowModel.isBlocked = checked
                                checked = Qt.binding(() => row.rowModel.isBlocked)
                            }
                            Accessible.name: qsTr("Blocker: %1").arg(row.rowModel.title)
                        }
                    }
                    Item {
                        Layout.preferredWidth: 60
                        Layout.preferredHeight: 24
                        Layout.rightMargin: 16
                        TKToggleStyle {
                            objectName: "monitorSwitch"
                            anchors.centerIn: parent
                            activeColor: TKColor.purple6
                            enabled: row.rowModel.isMonitorEnabled
                            checked: row.rowModel.isMonitored
                            onToggled: {
                                row.rowModel.isMonitored = checked
                                checked = Qt.binding(() => row.rowModel.isMonitored)
                            }
                            Accessible.name: qsTr("Monitor: %1").arg(row.rowModel.title)
                        }
                    }
                }
            }

            RowLayout {
                objectName: "ruleDetails"
                visible: row.expanded
                width: parent.width
                spacing: 8

                Column {
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    TKText {
                        objectName: "ruleTimer"
                        width: parent.width
                        text: row.rowModel.timerText
                        font: TKFont.interRegular12
                        color: TKColor.gray5
                        wrapMode: Text.Wrap
                    }
                    TKText {
                        width: parent.width
                        text: "Intervention: Show a blank screen"
                        font: TKFont.interRegular12
                        color: TKColor.gray5
                        wrapMode: Text.Wrap
                    }
                }
                T.AbstractButton {
                    objectName: "editButton"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    visible: row.canEdit
                    implicitWidth: 40
                    implicitHeight: 40
                    onClicked: row.editClicked()
                    Accessible.role: Accessible.Button
                    Accessible.onPressAction: if (enabled) clicked()
                    Accessible.name: qsTr("Edit %1").arg(row.rowModel.title)
                    contentItem: IconImage {
                        source: TKImage.url("edit")
                        sourceSize.width: 22
                        sourceSize.height: 22
                        fillMode: Image.Pad
                        color: TKColor.gray5
                    }

                    TKFocusRing {
                        radius: 6
                    }
                }
                T.AbstractButton {
                    objectName: "deleteButton"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Layout.rightMargin: 16
                    implicitWidth: 40
                    implicitHeight: 40
                    onClicked: row.deleteClicked()
                    Accessible.role: Accessible.Button
                    Accessible.onPressAction: if (enabled) clicked()
                    Accessible.name: qsTr("Delete %1").arg(row.rowModel.title)
                    contentItem: IconImage {
                        source: TKImage.url("delete")
                        sourceSize.width: 22
                        sourceSize.height: 22
                        fillMode: Image.Pad
                        color: TKColor.red3
                    }

                    TKFocusRing {
                        radius: 6
                    }
                }
            }
        }

        Rectangle {
            objectName: "ruleBorder"
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: row.expanded ? TKColor.purple6 : "transparent"
        }
    }
}
