pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QSTToolKit
import Quellstay.Blocker

// The custom rules: the application and website rules, then the keyword rules, each an
// expandable row, scrolling clear of the floating "Add rule" button; the delete confirmations, shown while a deletion is
// pending in the tab's view model.
Item {
    id: page
    objectName: "customRulesView"
    required property BlockTabViewModel tabViewModel
    required property RuleWizardController controller

    readonly property int ruleCount: (page.tabViewModel.customAppOrWebsiteTriggers as RuleRowListModel).count
    readonly property int wordCount: (page.tabViewModel.customWordsTriggers as RuleRowListModel).count

    // The rows of the rules that the wizard just added are brought into view, clear of the
    // floating "Add rule", at the first frame that shows the page laid out with them, once the
    // rules have reloaded (the wizard adds them while it covers the page).
    readonly property bool revealsAdded: page.visible && page.showsRules && !page.tabViewModel.isLoading
                                         && page.tabViewModel.addedRuleIds.length > 0
    onRevealsAddedChanged: {
        if (page.revealsAdded && page.Window.window)
            page.Window.window.update()
    }
    Connections {
        target: page.Window.window
        enabled: page.revealsAdded
        function onAfterAnimating() { page.revealAdded() }
    }
    function revealAdded() {
        const ids = page.tabViewModel.addedRuleIds
        const added = []
        for (let i = 0; i < rulesColumn.children.length; ++i) {
            const entry = rulesColumn.children[i] as RuleListEntry
            if (entry !== null && ids.indexOf(entry.ruleId) >= 0)
                added.push(entry)
        }
        page.tabViewModel.addedRulesShown()
        // The last one whole, and the first one whole when they do not all fit.
        if (added.length > 0) {
            reveal.show(added[added.length - 1])
            reveal.show(added[0])
        }
    }

    // Until the configuration is known, no rule, no switch and no "Add rule": only the wait.
    readonly property bool showsRules: page.tabViewModel.isConfigurationKnown

    WaitingForService {
        anchors.fill: parent
        visible: !page.showsRules
        text: page.tabViewModel.waitingText
    }

    // While a change of the rules is sent and they reload, they wait under the spinner, "Add rule"
    // with them; the control that had the focus keeps it.
    TKBusyPart {
        anchors.fill: parent
        visible: page.showsRules
        busy: page.tabViewModel.isLoading

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RulesColumnHeader {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }

            ScrollView {
                id: scroll
                objectName: "customRules"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: availableWidth
                // Given, since the ScrollView has more than one child and would not measure its content.
                contentHeight: rulesColumn.implicitHeight
                ScrollBar.vertical.policy: ScrollBar.AsNeeded
                // What its scroll bars are named for.
                Accessible.name: qsTr("Custom rules")

                // A row that Tab comes to scrolls into view, clear of the floating "Add rule".
                TKRevealFocus {
                    id: reveal
                    flickable: scroll.contentItem as Flickable
                    bottomMargin: 72
                }

                Column {
                    id: rulesColumn
                    width: scroll.availableWidth
                    spacing: 1

                    Item { width: 1; height: 8 }

                    Repeater {
                        model: page.tabViewModel.customAppOrWebsiteTriggers
                        delegate: RuleListEntry {
                            id: ruleEntry

                            CustomRuleTriggerItemView {
                                objectName: "ruleRow" + ruleEntry.index
                                width: parent.width
                                rowModel: ruleEntry.row
                                onEditClicked: page.controller.editRule(ruleEntry.ruleId)
                                onDeleteClicked: {
                                    page.tabViewModel.blockerIdPendingDelete = ruleEntry.ruleId
                                    page.tabViewModel.blockerNamePendingDelete = ruleEntry.ruleName
                                }
                            }
                            // While keyword rows follow, every rule row has its divider.
                            RuleDivider {
                                width: parent.width
                                visible: page.wordCount > 0
                                    || !(ruleEntry.row.isExpanded || ruleEntry.index === page.ruleCount - 1)
                            }
                        }
                    }

                    Repeater {
                        model: page.tabViewModel.customWordsTriggers
                        delegate: RuleListEntry {
                            id: wordEntry

                            CustomTriggerWordItemView {
                                objectName: "wordRow" + wordEntry.index
                                width: parent.width
                                rowModel: wordEntry.row
                                onDeleteClicked: page.tabViewModel.customWordPendingDelete = wordEntry.ruleName
                            }
                            RuleDivider {
                                width: parent.width
                                visible: wordEntry.index < page.wordCount - 1
                            }
                        }
                    }

                    // Room to scroll the last row clear of the floating button.
                    Item { width: 1; height: 100 }
                }
            }
        }

        TKRoundedButton {
            objectName: "addRuleButton"
            anchors { right: parent.right; bottom: parent.bottom; rightMargin: 8; bottomMargin: 24 }
            width: 180
            height: 40
            text: "Add rule"
            textFont: TKFont.interRegular16
            foregroundColor: TKColor.purple6
            leftIcon: TKImage.url("plus")
            leftIconForegroundColor: TKColor.purple6
            strokeColor: TKColor.purple6
            stroke: 2
            cornerRadius: 25
            backgroundColor: TKColor.backgroundLight
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: page.controller.addRule()
        }
    }

    DeleteBlockerConfirmationDialogView {
        objectName: "deleteRuleDialog"
        visible: page.tabViewModel.blockerIdPendingDelete.length > 0
        triggerBlockerName: page.tabViewModel.blockerNamePendingDelete
        onDeleteConfirmed: page.tabViewModel.confirmPendingDelete()
        onCancelled: {
            page.tabViewModel.blockerIdPendingDelete = ""
            page.tabViewModel.blockerNamePendingDelete = ""
        }
    }
    DeleteBlockerConfirmationDialogView {
        objectName: "deleteWordDialog"
        visible: page.tabViewModel.customWordPendingDelete.length > 0
        triggerBlockerName: page.tabViewModel.customWordPendingDelete
        onDeleteConfirmed: page.tabViewModel.confirmPendingDelete()
        onCancelled: page.tabViewModel.customWordPendingDelete = ""
    }
}
