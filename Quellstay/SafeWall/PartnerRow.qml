import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// One partner of the gate's partner list: a radio mark, the partner's name and, for the primary
// partner, "Primary". A click, Space or Return selects the partner. Assistive technology knows it
// as a radio button, checked while selected; the keyboard's focus is drawn round it.
// Reads the row's roles of the partner list.
T.RadioButton {
    id: row

    required property string partnerId
    required property string fullName
    required property bool isSelected
    required property bool isPrimary

    implicitHeight: 52
    leftPadding: 32
    rightPadding: 32

    // A radio button, so that the control itself tells assistive technology its role and
    // checked state (it overrides what the attached Accessible says); the selection stays the model's.
    autoExclusive: false
    checked: row.isSelected
    // A click toggles the mark: the model's selection decides it again.
    onToggled: checked = Qt.binding(() => row.isSelected)
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Accessible.role: Accessible.RadioButton
    Accessible.onPressAction: if (enabled) clicked()
    Accessible.onToggleAction: if (enabled) clicked()
    Accessible.name: row.fullName
    Accessible.description: row.isPrimary ? qsTr("Primary") : ""

    background: Rectangle {
        radius: 16
        color: TKColor.backgroundLight
    }

    // Inside the row's edge: the list clips what lies outside it.
    TKFocusRing {
        radius: 16
        offset: -3
    }

    contentItem: RowLayout {
        spacing: 12

        IconImage {
            objectName: "radioMark"
            source: TKImage.url(row.isSelected ? "largecircle.fill.circle" : "circle")
            sourceSize.width: 22
            sourceSize.height: 22
            color: row.isSelected ? TKColor.purple6 : TKColor.gray5
            Layout.alignment: Qt.AlignVCenter
        }

        Text {
            objectName: "partnerName"
            text: row.fullName
            font: TKFont.interMedium16
            color: TKColor.gray6
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }

        Text {
            objectName: "primaryLabel"
            visible: row.isPrimary
            text: qsTr("Primary")
            font: TKFont.interMedium14
            color: TKColor.purple6
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
