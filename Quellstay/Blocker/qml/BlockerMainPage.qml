import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QSTToolKit
import Quellstay.Blocker.Models

// The tab's main page: the custom rules with their rows, the "Add rule" button and the delete
// confirmation.
Item {
    id: page
    objectName: "blockerMainPage"
    required property BlockTabViewModel tabViewModel
    required property RuleWizardController controller

    MacOSProgressSpinner {
        anchors.centerIn: parent
        visible: page.tabViewModel.isLoading
        color: TKColor.gray6
    }
    ListView {
        id: rules
        objectName: "customRules"
        visible: !page.tabViewModel.isLoading
        anchors { fill: parent; topMargin: 16; leftMargin: 24; rightMargin: 24 }
        spacing: 0
        header: RowLayout {
            width: rules.width
            Item { Layout.fillWidth: true }
            Text { text: "Blocker"; font: TKFont.interRegular14; color: TKColor.gray5 }
            Text { text: "Monitor"; font: TKFont.interRegular14; color: TKColor.gray5 }
        }
        model: page.tabViewModel.customAppOrWebsiteTriggers
        footer: Item { height: 100 }
        delegate: Item {
            width: rules.width
            height: row.height
            RuleRow {
                id: row
                width: parent.width - 130
                rule: ({ title: model.title, description: model.description })
                isExpanded: model.row.isExpanded
                blockToggle: model.row.isBlocked
                monitorToggle: model.row.isMonitored
                onExpandedToggled: e => model.row.isExpanded = e
                onBlockToggled: on => model.row.isBlocked = on
                onMonitorToggled: on => model.row.isMonitored = on
            }
            RowLayout {
                anchors { right: parent.right; top: parent.top }
                ToolButton {
                    text: "Edit"
                    Accessible.role: Accessible.Button
                    Accessible.name: "Edit " + model.title
                    onClicked: page.controller.editRule(model.rowId)
                }
                ToolButton {
                    text: "Delete"
                    Accessible.role: Accessible.Button
                    Accessible.name: "Delete " + model.title
                    onClicked: {
                        page.tabViewModel.blockerIdPendingDelete = model.rowId
                        page.tabViewModel.blockerNamePendingDelete = model.title
                    }
                }
            }
        }
    }
    TKRoundedButton {
        objectName: "addRuleButton"
        visible: !page.tabViewModel.isLoading
        text: "Add rule"
        anchors { right: parent.right; bottom: parent.bottom; rightMargin: 16; bottomMargin: 24 }
        width: 120
        height: 40
        foregroundColor: TKColor.purple6
        strokeColor: TKColor.purple6
        stroke: 2
        backgroundColor: TKColor.backgroundLight
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: page.controller.addRule()
    }
    Dialog {
        objectName: "deleteDialog"
        anchors.centerIn: parent
        modal: true
        visible: page.tabViewModel.blockerIdPendingDelete.length > 0
        title: "Delete"
        Label { text: "Are you sure you want to delete " + page.tabViewModel.blockerNamePendingDelete + "?" }
        standardButtons: Dialog.Cancel | Dialog.Ok
        onAccepted: page.tabViewModel.confirmPendingDelete()
        onRejected: {
            page.tabViewModel.blockerIdPendingDelete = ""
            page.tabViewModel.blockerNamePendingDelete = ""
        }
    }
}
