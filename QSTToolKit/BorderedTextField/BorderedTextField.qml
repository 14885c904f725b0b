import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// The application's one text input: a thin rounded border with an optional caption set into its
// top edge (the border opens behind it). Three kinds: a text field; a secure field, masked, with
// an eye button that shows the text in clear and masks it again; and a button that looks like a
// field, showing `text` and a menu icon, that emits clicked().
//
// `text` follows the typing; keep the owner's value with a binding and onTextChanged:
//
//   BorderedTextField {
//       header: strings.emailHeader
//       textPlaceholder: strings.emailPlaceholder
//       text: viewModel.email
//       onTextChanged: viewModel.email = text
//   }
//
// A secure field's text is a secret: it is never logged, never offered to input-method
// prediction or learning, and cannot be copied out while masked. On the accessibility bus the
// input is our own element (TextInputAccessible.h): while masked, every read gives mask
// characters, as a sighted person sees them; shown with the eye, the text as it is seen. No
// `Accessible.*` property here holds a secure field's text, and its input sets no
// `Accessible.role`, since Qt Quick would send the text set into an input in an event of the
// item with the EditableText role.
Item {
    id: field

    enum Type { TextField, SecureTextField, Button }

    property alias text: input.text
    property string textPlaceholder
    // The caption in the top border; empty for none.
    property string header
    property font textFont: TKFont.interRegular14
    // The colour of the text, and the accent of the input.
    property color textColor: TKColor.gray6
    property font headerFont: TKFont.nsInterMedium12
    property color headerColor: TKColor.gray5
    // The standard grey of the border line.
    property color borderColor: Qt.rgba(0.5, 0.5, 0.5, 1)
    property int type: BorderedTextField.Type.TextField
    // Whether a secure field shows its text in clear; only the eye button changes it.
    property bool isPasswordVisible: false

    // A button field was clicked.
    signal clicked()
    // Return or Enter was pressed in the field.
    signal accepted()
    // Whether the keyboard focus is in the field: its input, its eye button or its button.
    readonly property bool hasFocus: input.activeFocus || menuButton.activeFocus || eyeButton.activeFocus
    // Whether the border shows the focus: always while typing goes into the field; a button
    // field's only for the keyboard's focus, as a button's ring (never after a click).
    readonly property bool showsFocus: input.activeFocus || menuButton.visualFocus || eyeButton.activeFocus

    // Gives the keyboard focus to the field: its input, or a button field's button.
    function takeFocus(reason) {
        const why = reason === undefined ? Qt.OtherFocusReason : reason
        if (isButton)
            menuButton.forceActiveFocus(why)
        else
            input.forceActiveFocus(why)
    }

    readonly property bool isSecure: type === BorderedTextField.Type.SecureTextField
    readonly property bool isButton: type === BorderedTextField.Type.Button
    readonly property bool isMasked: isSecure && !isPasswordVisible
    // The grey of placeholders: one that reads at 4.5:1 on the light grounds of the fields.
    readonly property color placeholderColor: TKColor.gray5

    // How far the caption reaches below the top border line (half its height: more than 12 for a
    // caption that wraps), and the room the content leaves for it: the content starts 4 below it.
    readonly property real captionOverhang: header !== "" ? border.headerSize.height / 2 : 0
    readonly property real captionRoom: Math.max(0, captionOverhang + 4 - 12)

    implicitWidth: 280
    implicitHeight: Math.max(input.implicitHeight, isButton ? 24 : 0) + 24 + captionRoom

    // The field box: the content with 12 points of padding, 42 on the trailing side.
    Item {
        id: box
        objectName: "fieldBox"
        anchors.fill: parent
        clip: true
        // A secure field is a group named by its caption, holding the password edit and the eye
        // button, so that a screen reader says which field the eye button shows.
        Accessible.role: Accessible.Grouping
        Accessible.name: field.isSecure ? (field.header !== "" ? field.header : field.textPlaceholder) : ""
        Accessible.ignored: !field.isSecure

        TextInput {
            id: input
            objectName: "fieldInput"
            visible: !field.isButton
            enabled: !field.isButton
            x: 12
            width: box.width - 12 - 42
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: field.captionRoom / 2
            font: field.textFont
            color: field.textColor
            selectionColor: Qt.rgba(field.textColor.r, field.textColor.g, field.textColor.b, 0.3)
            selectedTextColor: field.textColor
            clip: true
            echoMode: field.isMasked ? TextInput.Password : TextInput.Normal
            activeFocusOnTab: !field.isButton
            onAccepted: field.accepted()
            inputMethodHints: field.isSecure
                ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | (field.isMasked ? Qt.ImhHiddenText : Qt.ImhNone)
                : Qt.ImhNone
            // An editable text either way (TextInputAccessible.h); only a field whose text is no
            // secret takes the role that makes Qt Quick send the text set into it in events.
            Accessible.role: field.isSecure ? Accessible.NoRole : Accessible.EditableText
            Accessible.name: field.header !== "" ? field.header : field.textPlaceholder
            // The placeholder, where the header names the field: what to type.
            Accessible.description: field.header !== "" ? field.textPlaceholder : ""

            Text {
                objectName: "fieldPlaceholder"
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignLeft
                text: field.textPlaceholder
                font: field.textFont
                color: field.placeholderColor
                elide: Text.ElideRight
                opacity: input.text.length === 0 ? 1 : 0
            }
        }

        T.AbstractButton {
            id: menuButton
            objectName: "fieldMenuButton"
            visible: field.isButton
            enabled: field.isButton
            anchors.fill: parent
            leftPadding: 12
            rightPadding: 42
            topPadding: 12 + field.captionRoom
            bottomPadding: 12
            // The text a button field shows; empty in the other kinds, whose text (a secure
            // field's password) must reach no property of this hidden button, nor its events.
            readonly property string label: field.isButton ? field.text : ""
            onClicked: field.clicked()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Accessible.ignored: !field.isButton
            Accessible.role: Accessible.ComboBox
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: field.header !== "" ? field.header : label
            Accessible.description: label

            contentItem: RowLayout {
                spacing: 8

                Text {
                    objectName: "fieldButtonText"
                    text: menuButton.label
                    font: field.textFont
                    color: field.textColor
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }

                IconImage {
                    objectName: "fieldMenuIcon"
                    source: TKImage.url("menu-icon")
                    sourceSize.width: 24
                    sourceSize.height: 24
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    Layout.alignment: Qt.AlignVCenter
                }
            }

            // Nearly invisible, so that the whole row answers clicks.
            background: Rectangle {
                color: Qt.rgba(1, 1, 1, 0.0001)
            }
        }

        T.AbstractButton {
            id: eyeButton
            objectName: "fieldEyeButton"
            visible: field.isSecure
            enabled: field.isSecure
            width: 24
            height: 24
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            onClicked: field.isPasswordVisible = !field.isPasswordVisible
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Accessible.role: Accessible.Button
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: field.isPasswordVisible ? qsTr("Hide password") : qsTr("Show password")

            contentItem: IconImage {
                objectName: "fieldEyeIcon"
                readonly property string symbol: field.isPasswordVisible ? "eye" : "eye.slash"
                source: TKImage.url(symbol)
                sourceSize.width: 24
                sourceSize.height: 24
                fillMode: Image.PreserveAspectFit
                color: TKColor.gray4
            }

            TKFocusRing {
                shown: eyeButton.visualFocus
                radius: 4
                offset: 2
            }
        }
    }

    BorderedTextFieldBorder {
        id: border
        objectName: "fieldBorder"
        anchors.fill: parent
        header: field.header
        headerFont: field.headerFont
        // With the keyboard focus inside, the border darkens and thickens.
        color: field.showsFocus ? TKColor.purple999 : field.borderColor
        lineWidth: field.showsFocus ? 2 : 1
    }

    // The caption, its vertical centre on the top border line. It wraps where it was measured, at
    // 500 points, so that the gap fits its first line.
    Text {
        objectName: "fieldCaption"
        visible: field.header !== ""
        x: 12
        y: -border.headerSize.height / 2
        width: Math.min(implicitWidth, leftPadding + rightPadding + 500)
        leftPadding: 6
        rightPadding: 6
        text: field.header
        font: field.headerFont
        color: field.headerColor
        wrapMode: Text.Wrap
    }
}
