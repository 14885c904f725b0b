import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// One choice of a list of mutually exclusive options: an icon, a title with an optional
// subtitle, and a radio mark. A click, Space or Return emits clicked(); the caller keeps the
// selection and passes isSelected in. As in a group of radio buttons, Up and Down move the focus
// to the option row above or below among its siblings (those shown and enabled; other items in
// between are passed over) and choose it: that row emits clicked(). At the first or the last row
// the arrow does nothing. Assistive technology knows it as a radio button, checked while
// selected. A frame shows while it has the keyboard's focus. The list places its own dividers:
// showDivider changes nothing here. Disabled, its icon and mark turn gray4.
Item {
    id: row

    property string title
    property string subtitle
    // The name of an image (TKImage).
    property string icon
    property bool isSelected: false
    property bool showDivider: false

    signal clicked()

    // Gives this row the keyboard's focus, as an arrow does, and chooses it.
    function choose() {
        button.forceActiveFocus(Qt.TabFocusReason)
        row.clicked()
    }

    // The option row `step` rows on among the shown and enabled ones beside it; none at the end.
    function neighbour(step: int): Item {
        const rows = []
        const siblings = row.parent ? row.parent.children : []
        for (let i = 0; i < siblings.length; ++i) {
            const sibling = siblings[i] as OptionRow
            if (sibling !== null && sibling.visible && sibling.enabled)
                rows.push(sibling)
        }
        const at = rows.indexOf(row)
        return at >= 0 && at + step >= 0 && at + step < rows.length ? rows[at + step] : null
    }

    function arrow(step: int) {
        const next = row.neighbour(step) as OptionRow
        if (next !== null)
            next.choose()
    }

    implicitWidth: button.implicitWidth + 32
    implicitHeight: button.implicitHeight

    T.RadioButton {
        id: button
        objectName: "optionButton"
        x: 16
        width: row.width - 32
        height: row.height
        topPadding: 16
        bottomPadding: 16
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        // A radio button, so that the control itself tells assistive technology its role and
        // checked state (it overrides what the attached Accessible says); the selection stays
        // the caller's.
        autoExclusive: false
        checked: row.isSelected
        // A click toggles the mark: the caller's selection decides it again.
        onToggled: checked = Qt.binding(() => row.isSelected)
        onClicked: row.clicked()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Keys.onUpPressed: row.arrow(-1)
        Keys.onDownPressed: row.arrow(1)

        Accessible.role: Accessible.RadioButton
        Accessible.onPressAction: if (enabled) clicked()
        Accessible.onToggleAction: if (enabled) clicked()
        Accessible.name: row.title
        Accessible.description: row.subtitle

        background: Rectangle {
            objectName: "optionFocusFrame"
            x: -8
            width: parent.width + 16
            height: parent.height
            radius: 8
            color: "transparent"
            border.width: 2
            border.color: TKColor.purple6
            visible: button.visualFocus
        }

        contentItem: RowLayout {
            spacing: 16

            IconImage {
                objectName: "optionIcon"
                source: row.icon !== "" ? TKImage.url(row.icon) : ""
                color: button.enabled ? TKColor.purple6 : TKColor.gray4
                Layout.alignment: Qt.AlignVCenter
            }

            ColumnLayout {
                spacing: 8
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter

                Text {
                    objectName: "optionTitle"
                    text: row.title
                    font: TKFont.interRegular16
                    color: TKColor.gray5
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                Text {
                    objectName: "optionSubtitle"
                    visible: row.subtitle !== ""
                    text: row.subtitle
                    font: TKFont.interRegular16
                    color: TKColor.gray5
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            IconImage {
                objectName: "radioMark"
                source: TKImage.url(row.isSelected ? "largecircle.fill.circle" : "circle")
                sourceSize.width: 20
                sourceSize.height: 20
                color: button.enabled ? TKColor.purple6 : TKColor.gray4
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
