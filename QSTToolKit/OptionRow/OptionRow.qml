import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// One choice of a list of mutually exclusive options: an icon, a title with an optional
// subtitle, and a radio mark. A click emits clicked(); the caller keeps the selection and passes
// isSelected in. The list places its own dividers: showDivider changes nothing here.
Item {
    id: row

    property string title
    property string subtitle
    // The name of an image (TKImage).
    property string icon
    property bool isSelected: false
    property bool showDivider: false

    signal clicked()

    implicitWidth: button.implicitWidth + 32
    implicitHeight: button.implicitHeight

    T.AbstractButton {
        id: button
        objectName: "optionButton"
        x: 16
        width: row.width - 32
        height: row.height
        topPadding: 16
        bottomPadding: 16
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        onClicked: row.clicked()

        Accessible.role: Accessible.RadioButton
        Accessible.onPressAction: if (enabled) clicked()
        Accessible.name: row.title
        Accessible.description: row.subtitle
        Accessible.checkable: true
        Accessible.checked: row.isSelected

        contentItem: RowLayout {
            spacing: 16

            IconImage {
                objectName: "optionIcon"
                source: row.icon !== "" ? TKImage.url(row.icon) : ""
                color: TKColor.purple6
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
                color: TKColor.purple6
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
