import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// The expandable row of one standard rule with its block and monitor switches. It keeps no state:
// isExpanded and the two switch values come from the owner, and every change the user makes is
// handed back as a signal with the new value, for the owner to store (or refuse: the row then
// keeps showing the owner's value).
//
//   RuleRow {
//       rule: card.adultRule
//       isExpanded: card.expanded
//       onExpandedToggled: (value) => card.expanded = value
//       blockToggle: viewModel.blocksAdult
//       onBlockToggled: (value) => viewModel.blocksAdult = value
//       monitorToggle: viewModel.monitorsAdult
//       onMonitorToggled: (value) => viewModel.monitorsAdult = value
//   }
Item {
    id: row

    // What is shown: a BlockMonitorRule, or anything with `title` and `description`.
    property var rule: ({ title: "", description: "" })
    property bool isExpanded: false
    property bool blockToggle: false
    property bool monitorToggle: false

    signal expandedToggled(bool isExpanded)
    signal blockToggled(bool isOn)
    signal monitorToggled(bool isOn)

    readonly property string ruleTitle: rule && rule.title !== undefined ? rule.title : ""
    readonly property string ruleDescription: rule && rule.description !== undefined ? rule.description : ""

    implicitWidth: 480
    implicitHeight: frame.height

    Item {
        id: frame
        objectName: "ruleFrame"
        x: 16
        width: row.width - 32
        height: header.height + (description.visible ? description.height : 0)

        // The header's background: rounded at the top like the frame, square where the
        // description follows.
        Rectangle {
            objectName: "headerBackground"
            width: parent.width
            height: header.height
            radius: 10
            color: row.isExpanded ? TKColor.backgroundLight : "transparent"

            Rectangle {
                width: parent.width
                height: parent.radius
                anchors.bottom: parent.bottom
                visible: description.visible
                color: parent.color
            }
        }

        RowLayout {
            id: header
            objectName: "ruleHeader"
            width: parent.width
            height: implicitHeight + 24
            spacing: 8

            T.AbstractButton {
                id: titleButton
                objectName: "ruleTitleButton"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Layout.leftMargin: 16
                // At least 150 points; it gives up width before the switches do.
                Layout.fillWidth: true
                Layout.minimumWidth: 150
                Layout.maximumWidth: Math.max(150, implicitWidth)
                Layout.alignment: Qt.AlignVCenter
                // Whole points: the layout rounds widths down, which would cut the title short.
                implicitWidth: Math.ceil(implicitContentWidth)
                implicitHeight: implicitContentHeight
                onClicked: row.expandedToggled(!row.isExpanded)

                Accessible.role: Accessible.Button
                Accessible.onPressAction: if (enabled) clicked()
                Accessible.name: row.ruleTitle
                Accessible.description: row.isExpanded ? qsTr("Collapse") : qsTr("Expand")

                // The content names its parts by id, so it is made with the control rather than deferred.
                contentItem: Item { // qmllint disable deferred-property-id
                    // The title, two blanks, then the chevron, as one run.
                    readonly property real blanks: titleMetrics.advanceWidth("  ")
                    implicitWidth: titleText.implicitWidth + blanks + chevron.width
                    implicitHeight: Math.max(titleText.implicitHeight, chevron.height)

                    FontMetrics {
                        id: titleMetrics
                        font: TKFont.interMedium14
                    }

                    Text {
                        id: titleText
                        objectName: "ruleTitle"
                        width: Math.min(implicitWidth, parent.width - parent.blanks - chevron.width)
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.ruleTitle
                        font: TKFont.interMedium14
                        color: TKColor.gray5
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }

                    IconImage {
                        id: chevron
                        objectName: "ruleChevron"
                        x: titleText.width + parent.blanks
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        sourceSize.width: 12
                        sourceSize.height: 12
                        source: TKImage.url(row.isExpanded ? "chevron.up" : "chevron.down")
                        color: TKColor.gray5
                    }
                }

                TKFocusRing {
                    radius: 4
                }
            }

            Item {
                Layout.fillWidth: true
            }

            // Each switch sits centred in a slot 60 points wide, under its column caption.
            Item {
                Layout.preferredWidth: 60
                Layout.preferredHeight: 24
                Layout.alignment: Qt.AlignVCenter

                TKToggleStyle {
                    id: blockSwitch
                    objectName: "blockSwitch"
                    anchors.centerIn: parent
                    activeColor: TKColor.purple6
                    checked: row.blockToggle
                    onToggled: {
                        row.blockToggled(checked)
                        checked = Qt.binding(() => row.blockToggle)
                    }
                    Accessible.name: qsTr("Blocker: %1").arg(row.ruleTitle)
                }
            }

            Item {
                Layout.preferredWidth: 60
                Layout.preferredHeight: 24
                Layout.rightMargin: 16
                Layout.alignment: Qt.AlignVCenter

                TKToggleStyle {
                    id: monitorSwitch
                    objectName: "monitorSwitch"
                    anchors.centerIn: parent
                    activeColor: TKColor.purple6
                    checked: row.monitorToggle
                    onToggled: {
                        row.monitorToggled(checked)
                        checked = Qt.binding(() => row.monitorToggle)
                    }
                    Accessible.name: qsTr("Monitor: %1").arg(row.ruleTitle)
                }
            }
        }

        TKText {
            id: description
            objectName: "ruleDescription"
            visible: row.isExpanded
            y: header.height
            width: parent.width
            padding: 24
            text: row.ruleDescription
            font: TKFont.interRegular12
            color: TKColor.gray5
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
        }

        Rectangle {
            objectName: "ruleBorder"
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: row.isExpanded ? TKColor.purple6 : "transparent"
        }
    }
}
