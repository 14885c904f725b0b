import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// The header of a page pushed inside a tab: a back arrow and the page title on a tinted band at
// most 60 points high, a divider, then the page's content, hung from the top.
//
//   TKNavigationHeader {
//       anchors.fill: parent
//       title: strings.addRuleTitle
//       onBackClicked: navigation.removeLast()
//       AddCustomRuleView { anchors.fill: parent }
//   }
Item {
    id: page

    property string title

    signal backClicked()

    default property alias content: contentArea.data

    Column {
        id: top
        width: page.width

        Rectangle {
            objectName: "navigationBand"
            readonly property color tint: TKColor.named("#EDEFFF")
            width: parent.width
            height: 60
            color: Qt.rgba(tint.r, tint.g, tint.b, 0.4)

            RowLayout {
                anchors.fill: parent
                spacing: 16

                T.AbstractButton {
                    objectName: "backButton"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: page.backClicked()
                    Accessible.role: Accessible.Button
                    Accessible.onPressAction: if (enabled) clicked()
                    Accessible.name: qsTr("Back")

                    contentItem: Item {
                        IconImage {
                            anchors.centerIn: parent
                            source: TKImage.url("arrow.left")
                            sourceSize.width: 20
                            sourceSize.height: 20
                            color: TKColor.purple6
                        }
                    }

                    // Inside its frame: the button starts at the page's edge, which cuts what
                    // lies beyond it.
                    TKFocusRing {
                        radius: 8
                        offset: -3
                    }
                }

                Text {
                    objectName: "navigationTitle"
                    text: page.title
                    font: TKFont.poppinsSemiBold20
                    color: TKColor.purple6
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    Accessible.role: Accessible.Heading
                    Accessible.name: page.title
                }
            }
        }

        Rectangle {
            objectName: "navigationDivider"
            width: parent.width
            height: 1
            color: TKColor.gray3
        }
    }

    Item {
        id: contentArea
        objectName: "navigationContent"
        y: top.height
        width: page.width
        height: page.height - y
    }
}
