import QtQuick
import QtQuick.Controls
import QSTToolKit
import Quellstay.Blocker

// An entry field with its suggestions in a popup anchored under it (an outside click closes the
// popup and is consumed), and the chosen items as chips in a flow under it. From the field, Down
// and Up walk the suggestions and Return takes the highlighted one, or the only one showing;
// otherwise Return emits submitted().
Column {
    id: picker
    property alias text: field.text
    // The model's search text; the field follows it when the model empties it.
    property string boundText
    onBoundTextChanged: if (field.text !== boundText) field.text = boundText
    property string placeholder
    // The caption set into the field's top edge; it also names the field for a screen reader.
    property string header
    property var suggestions
    property var selected
    property bool fieldEnabled: true
    signal textEdited(string text)
    signal suggestionChosen(int row)
    signal chipRemoved(int row)
    signal submitted()
    // The suggestions as the keyboard walks them.
    readonly property SuggestionListModel suggestionList: suggestions as SuggestionListModel
    spacing: 12

    BorderedTextField {
        id: field
        objectName: "entryField"
        width: parent.width
        height: 44
        textPlaceholder: picker.placeholder
        header: picker.header
        textFont: TKFont.interRegular16
        textColor: TKColor.purple6
        headerColor: TKColor.purple6
        enabled: picker.fieldEnabled
        onTextChanged: {
            if (text !== picker.boundText)
                picker.textEdited(text)
            popup.visible = text.length > 0 && picker.suggestions !== undefined
        }
        Keys.onDownPressed: event => {
            if (picker.suggestionList && picker.suggestionList.count > 0) {
                popup.visible = true
                picker.suggestionList.highlightNext()
            }
        }
        Keys.onUpPressed: event => {
            if (picker.suggestionList)
                picker.suggestionList.highlightPrevious()
        }
        onAccepted: {
            const list = popup.visible ? picker.suggestionList : null
            const row = !list ? -1 : list.highlightedRow >= 0 ? list.highlightedRow : list.count === 1 ? 0 : -1
            if (row >= 0) {
                popup.close()
                picker.suggestionChosen(row)
            } else {
                picker.submitted()
            }
        }
    }
    AppSuggestionPopup {
        id: popup
        objectName: "suggestionPopup"
        parent: field
        // Typing goes on while the suggestions show.
        usableBehind: field
        y: field.height
        width: field.width
        suggestionItems: picker.suggestions
        highlightedRow: picker.suggestionList ? picker.suggestionList.highlightedRow : -1
        onSuggestionSelected: row => picker.suggestionChosen(row)
    }
    SelectedSuggestionContainerView {
        objectName: "chips"
        width: parent.width
        suggestionItems: picker.selected
        onItemDeleted: row => picker.chipRemoved(row)
    }
}
