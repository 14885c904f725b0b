import QtQuick
import QtQuick.Layouts
import QSTToolKit
import Quellstay.Blocker

// The rule type page: a website-and-application rule or a keyword rule.
Item {
    id: page
    objectName: "addCustomRuleView"
    required property AddCustomRuleViewModel wizard
    required property RuleWizardController controller

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 24
        TKText {
            Layout.fillWidth: true
            text: "You can setup custom rules for websites, apps and keywords, assigning them to specified interventions."
            font: TKFont.interRegular16
            color: TKColor.purple6
            wrapMode: Text.Wrap
        }
        OptionList {
            Layout.fillWidth: true
            OptionRow {
                objectName: "websitesOption"
                Layout.fillWidth: true
                title: "Websites or Apps"
                subtitle: "Eg. Instagram App, Youtube.com"
                icon: "websites-icon"
                showDivider: true
                isSelected: page.wizard.addCustomRuleType === AddCustomRuleViewModel.CustomRuleType.appOrWebsites
                onClicked: page.controller.chooseRuleType(AddCustomRuleViewModel.CustomRuleType.appOrWebsites)
            }
            OptionRow {
                objectName: "keywordsOption"
                Layout.fillWidth: true
                title: "Keywords"
                subtitle: "Eg. \"adult\", \"nsfw\""
                icon: "keywords-icon"
                isSelected: page.wizard.addCustomRuleType === AddCustomRuleViewModel.CustomRuleType.keywords
                onClicked: page.controller.chooseRuleType(AddCustomRuleViewModel.CustomRuleType.keywords)
            }
        }
    }
    NextButton { onClicked: page.controller.ruleTypeNext() }
}
