pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QSTToolKit

// An entry field with its suggestions in a popup anchored under it (an outside click closes the
// popup and is consumed), and the chosen items as chips in a flow under it.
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
        Accessible.role: Accessible.EditableText
        Accessible.name: picker.header !== "" ? picker.header : picker.placeholder
    }
    Popup {
        id: popup
        objectName: "suggestionPopup"
        parent: field
        y: field.height + 4
        width: field.width
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        // Modal without dimming: the press that closes it reaches nothing below.
        modal: true
        dim: false
        padding: 0
        visible: false
        background: Rectangle { color: TKColor.backgroundLight; border.color: TKColor.gray3; radius: 8 }
        contentItem: ListView {
            implicitHeight: Math.min(contentHeight, 200)
            model: picker.suggestions
            clip: true
            delegate: ItemDelegate {
                id: suggestion
                required property int index
                required property var model
                objectName: "suggestion" + index
                width: ListView.view.width
                padding: 4
                leftPadding: 8
                Accessible.role: Accessible.ListItem
                Accessible.name: suggestion.model.title
                Accessible.onPressAction: clicked()
                background: Rectangle {
                    radius: 5
                    color: suggestion.hovered ? TKColor.purple6 : "transparent"
                }
                contentItem: Row {
                    spacing: 8
                    SuggestionItemIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        iconSource: suggestion.model.iconSource
                        imageName: suggestion.model.image
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: suggestion.availableWidth - 24
                        text: suggestion.model.title
                        elide: Text.ElideRight
                        font: TKFont.interRegular16
                        color: suggestion.hovered ? TKColor.gray1 : TKColor.gray5
                    }
                }
                // Close first: choosing refreshes the suggestions, which destroys this delegate.
                onClicked: {
                    const row = suggestion.index
                    popup.close()
                    picker.suggestionChosen(row)
                }
            }
        }
    }
    ChipFlow {
        objectName: "chips"
        width: parent.width
        model: picker.selected
        onRemoved: row => picker.chipRemoved(row)
    }
}
