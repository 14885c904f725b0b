import QtQuick
import QtQuick.Controls
import QSTToolKit

// One large numeric entry of the pickers with its label under it. It shows `value` and hands
// every edit back through edited(); the owner's model checks the value, so any whole number may
// be typed (an empty field reads as 0). Up and Down ask the owner to step the value (stepped());
// entryFinished() tells it that the typing is done (Return, Enter, or the focus left), before
// the field shows the value again. A ring shows round it while the keyboard's focus is in it.
Column {
    id: timeField
    property string label
    property int value: 0
    property real fieldWidth: 100
    property real fieldHeight: 95
    // The name the field reads to assistive technology; the label when empty.
    property string accessibleName
    // The fewest digits a value shows with (minutes: 2, so that 5 reads "05").
    property int digits: 1
    readonly property alias input: input

    signal edited(int value)
    signal stepped(int by)
    signal entryFinished()

    function shown(number: int): string {
        return number >= 0 ? number.toString().padStart(timeField.digits, "0") : number.toString()
    }

    // A value that the model changed shows at once; one that matches the typed text leaves the
    // text as typed (an empty field or a lone minus sign reads as 0).
    onValueChanged: {
        const typed = parseInt(input.text, 10)
        if ((isNaN(typed) ? 0 : typed) !== value)
            input.text = timeField.shown(value)
    }

    spacing: 7

    TextField {
        id: input
        objectName: "input"
        width: timeField.fieldWidth
        height: timeField.fieldHeight
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        font: TKFont.poppinsMedium40
        color: TKColor.purple6
        selectionColor: TKColor.purple2
        selectedTextColor: TKColor.purple6
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        validator: RegularExpressionValidator { regularExpression: /-?[0-9]{0,6}/ }
        padding: 0
        background: Rectangle {
            radius: 8
            color: TKColor.purple1
            border.width: 2
            border.color: TKColor.purple6
        }
        onTextEdited: {
            const parsed = parseInt(text, 10)
            timeField.edited(isNaN(parsed) ? 0 : parsed)
        }
        Keys.onUpPressed: timeField.stepped(1)
        Keys.onDownPressed: timeField.stepped(-1)
        // Leaving the field shows the model's value again (an empty field shows 0).
        onEditingFinished: {
            timeField.entryFinished()
            text = timeField.shown(timeField.value)
        }
        Component.onCompleted: text = timeField.shown(timeField.value)
        Accessible.role: Accessible.EditableText
        Accessible.name: timeField.accessibleName !== "" ? timeField.accessibleName : timeField.label

        // A field is no control with visualFocus: the reason it has the focus tells the keyboard's
        // focus (Tab, Shift+Tab, a shortcut) from a click's, which the caret alone shows.
        TKFocusRing {
            shown: input.activeFocus && (input.focusReason === Qt.TabFocusReason
                                         || input.focusReason === Qt.BacktabFocusReason
                                         || input.focusReason === Qt.ShortcutFocusReason)
            radius: 8
        }
    }
    TKText {
        text: timeField.label
        font: TKFont.interMedium12
        color: TKColor.interventionBlackPurple
    }
}
