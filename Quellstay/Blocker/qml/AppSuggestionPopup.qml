import QtQuick
import QtQuick.Controls
import QSTToolKit

// The suggestions under an entry field, one SuggestionItemView per item in the model's order. A
// click on a row closes the popup and emits suggestionSelected() with the row; an outside click
// closes it and is consumed. The owner places it and decides when it opens.
Popup {
    id: popup
    property var suggestionItems
    signal suggestionSelected(int row)

    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    // Modal without dimming: the press that closes it reaches nothing below.
    modal: true
    dim: false
    padding: 0
    visible: false
    background: Rectangle { color: TKColor.backgroundLight; border.color: TKColor.gray3; radius: 8 }
    contentItem: ListView {
        implicitHeight: Math.min(contentHeight, 200)
        model: popup.suggestionItems
        clip: true
        delegate: SuggestionItemView {
            objectName: "suggestion" + index
            width: ListView.view.width
            name: model.title
            iconSource: model.iconSource
            image: model.image
            // Close first: choosing refreshes the suggestions, which destroys this delegate.
            onItemSelected: {
                const row = index
                popup.close()
                popup.suggestionSelected(row)
            }
        }
    }
}
