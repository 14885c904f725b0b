import QtQuick
import QSTToolKit
import Quellstay.Blocker

// The keyword picker: each typed word is offered as a keyword; a click makes it a chip.
Item {
    id: page
    objectName: "keywordsPickerView"
    required property AddCustomRuleViewModel wizard
    required property RuleWizardController controller

    Column {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 24
        TKText {
            width: parent.width
            text: "Enter words"
            font: TKFont.interRegular16
            color: TKColor.purple6
        }
        SuggestionField {
            width: parent.width
            placeholder: "Enter the keywords you want to block or monitor"
            header: "Keywords"
            suggestions: page.wizard.keywordsSuggestionItems
            selected: page.wizard.selectedKeywordsItems
            boundText: page.wizard.keywordsSearchText
            onTextEdited: t => page.wizard.keywordsSearchText = t
            onSuggestionChosen: row => page.wizard.selectKeywordSuggestionAt(row)
            onChipRemoved: row => page.wizard.removeSelectedKeywordAt(row)
            // Return with no suggestion highlighted takes the typed keyword, or, with the field
            // empty, presses "Next".
            onSubmitted: if (!page.wizard.takeTypedKeyword() && next.enabled) next.clicked()
        }
    }
    NextButton {
        id: next
        enabled: (page.wizard.selectedKeywordsItems as SuggestionListModel).count > 0
        onClicked: page.controller.keywordsNext()
    }
}
