import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QSTToolKit
import Quellstay.Blocker

// The standard rules card: the one standard rule, "Adult Websites & Apps", with its switches
// bound to the tab's view model, which switches it on at once and off through the Safe Wall; while
// the configuration is not known, only that the rules wait for the service.
Item {
    id: page
    objectName: "standardRulesView"

    component PendingChangeLine: T.AbstractButton {
        id: line
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        visible: text.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Accessible.role: Accessible.Button
        Accessible.onPressAction: if (enabled) clicked()
        Accessible.name: text
        contentItem: Text {
            text: line.text
            font: TKFont.interMedium12
            color: TKColor.purple6
        }

        TKFocusRing {
            radius: 4
        }
    }

    required property BlockTabViewModel tabViewModel
    // Expansion is the card's own and starts collapsed each time the card is built.
    property bool isAdultWebsiteExpanded: false

    // Until the configuration is known, the rule's state is not shown at all.
    readonly property bool showsRules: page.tabViewModel.isConfigurationKnown

    WaitingForService {
        anchors.fill: parent
        visible: !page.showsRules
        text: page.tabViewModel.waitingText
    }
    // While a change of the rules is sent and they reload, they wait under the spinner; the
    // switch that had the focus keeps it.
    TKBusyPart {
        anchors.fill: parent
        visible: page.showsRules
        busy: page.tabViewModel.isLoading

        ColumnLayout {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            spacing: 8

            RulesColumnHeader {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }
            RuleRow {
                objectName: "adultRuleRow"
                Layout.fillWidth: true
                rule: ({ title: "Adult Websites & Apps",
                         description: "This allows you to block access to unhealthy websites & apps." })
                isExpanded: page.isAdultWebsiteExpanded
                blockToggle: page.tabViewModel.blockAdultWebsitesAndAppsManaged
                monitorToggle: page.tabViewModel.monitorAdultWebsitesAndAppsManaged
                onExpandedToggled: value => page.isAdultWebsiteExpanded = value
                onBlockToggled: value => page.tabViewModel.blockAdultWebsitesAndAppsManaged = value
                onMonitorToggled: value => page.tabViewModel.monitorAdultWebsitesAndAppsManaged = value
            }
            // A switch-off waiting at the Safe Wall: pressed, it opens the wait's countdown.
            PendingChangeLine {
                objectName: "pendingBlockingButton"
                text: page.tabViewModel.blockAdultPendingText
                onClicked: page.tabViewModel.openPendingChange(true)
            }
            PendingChangeLine {
                objectName: "pendingMonitoringButton"
                text: page.tabViewModel.monitorAdultPendingText
                onClicked: page.tabViewModel.openPendingChange(false)
            }
        }
    }
}
