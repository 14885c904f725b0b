import QtQuick
import QSTToolKit
import Quellstay.Blocker

// The app and website picker; for a keyword rule also where the keywords are watched.
Item {
    id: page
    objectName: "appWebsitesPickerView"
    required property AddCustomRuleViewModel wizard
    required property RuleWizardController controller
    readonly property bool keywords: wizard.addCustomRuleType === AddCustomRuleViewModel.CustomRuleType.keywords

    Column {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 24
        TKText {
            width: parent.width
            text: "Enter website or apps"
            font: TKFont.interRegular16
            color: TKColor.purple6
        }
        MacOSProgressSpinner {
            visible: page.wizard.isLoading
            color: TKColor.gray6
            anchors.horizontalCenter: parent.horizontalCenter
        }
        SuggestionField {
            visible: !page.wizard.isLoading
            width: parent.width
            placeholder: "Enter your app or website"
            header: "Apps or Website"
            suggestions: page.wizard.suggestionItems
            selected: page.wizard.selectedItems
            fieldEnabled: !(page.keywords && page.wizard.blockEverywhere)
            boundText: page.wizard.searchText
            onTextEdited: t => page.wizard.searchText = t
            onSuggestionChosen: row => page.wizard.selectSuggestionAt(row)
            onChipRemoved: row => page.wizard.removeSelectedItemAt(row)
            // Return with no suggestion highlighted presses "Next".
            onSubmitted: if (next.enabled) next.clicked()
        }
        TKCheckboxToggleStyle {
            objectName: "everywhereBox"
            visible: page.keywords && !page.wizard.isLoading
            text: "Block or Monitor Everywhere"
            checked: page.wizard.blockEverywhere
            onToggled: page.wizard.blockEverywhere = checked
            Accessible.role: Accessible.CheckBox
            Accessible.name: text
            Accessible.onPressAction: {
                if (enabled) {
                    toggle()
                    toggled()
                }
            }
        }
    }
    NextButton {
        id: next
        enabled: page.wizard.canProceed
        onClicked: page.controller.pickerForward()
    }
}
