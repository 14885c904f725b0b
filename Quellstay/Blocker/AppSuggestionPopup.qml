pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QSTToolKit

// The suggestions under an entry field, one SuggestionItemView per item in the model's order. A
// click on a row closes the popup and emits suggestionSelected() with the row; an outside click
// closes it and is consumed. The owner places it and decides when it opens.
Popup {
    id: popup
    property var suggestionItems
    // The field whose text the popup completes: it stays usable while the popup shows.
    property Item usableBehind: null
    // The row the keyboard has come to, drawn as under the pointer; -1 for none.
    property int highlightedRow: -1
    signal suggestionSelected(int row)

    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    // Modal without dimming: the press that closes it reaches nothing below.
    modal: true
    dim: false
    // The rows lie 12 inside the card's sides and 8 inside its top and bottom; the card 2 below
    // the field and as wide as it, so that it covers the chips under it whole.
    topInset: 2
    bottomInset: 2
    topPadding: 10
    bottomPadding: 10
    leftPadding: 12
    rightPadding: 12
    visible: false
    // Above what it covers (the chips under the field): a shadow round its edge.
    background: Item {
        TKShadow { anchors.fill: parent; radius: 8 }
        Rectangle {
            anchors.fill: parent
            color: TKColor.backgroundLight
            border.color: TKColor.gray3
            radius: 8
        }
    }
    contentItem: ListView {
        implicitHeight: Math.min(contentHeight, 200)
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Suggestions")
        model: popup.suggestionItems
        clip: true
        // Keeps the highlighted row in view.
        currentIndex: popup.highlightedRow
        delegate: SuggestionItemView {
            required property int index
            required property var model
            objectName: "suggestion" + index
            width: ListView.view.width
            name: model.title
            iconSource: model.iconSource
            image: model.image
            highlighted: index === popup.highlightedRow
            // Close first: choosing refreshes the suggestions, which destroys this delegate.
            onItemSelected: {
                const row = index
                popup.close()
                popup.suggestionSelected(row)
            }
        }
    }
}
