import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.Main

// The card of a partner's decision (302 wide, unless its host sizes it): the title and message of
// the decision and a close button. It shows while the view model holds a decision; the view
// model handles the decision, clears the card after 5 s and takes the close button's dismissal.
Item {
    id: card

    required property MainTabBarViewModel viewModel

    readonly property bool shown: viewModel.hasCurrentRequest

    implicitWidth: 302
    height: content.implicitHeight + 2 * 12
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 500; easing.type: Easing.InOutQuad }
    }
    transform: Translate {
        y: card.shown ? 0 : 20
        Behavior on y {
            NumberAnimation { duration: 500; easing.type: Easing.InOutQuad }
        }
    }
    Accessible.role: Accessible.AlertMessage
    Accessible.name: viewModel.cardTitle

    // It floats over the tab: a shadow and an edge set it off from what lies under it.
    TKShadow {
        anchors.fill: parent
        radius: 6
    }

    Rectangle {
        objectName: "decisionCardBackground"
        anchors.fill: parent
        radius: 6
        color: TKColor.named(card.viewModel.cardBackground)
        border.width: 1
        border.color: Qt.darker(TKColor.named(card.viewModel.cardBackground), 1.15)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 4
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 8

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true

            Text {
                objectName: "decisionTitle"
                text: card.viewModel.cardTitle
                font: TKFont.interMedium12
                // A darker shade of the title's colour: purple5 itself reads at under 4.5:1 on
                // the card's purple1.
                color: Qt.darker(TKColor.named(card.viewModel.cardTitleColor), 1.25)
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            TKText {
                objectName: "decisionMessage"
                text: card.viewModel.cardMessage
                font: TKFont.interMedium12
                color: TKColor.gray6
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        T.AbstractButton {
            objectName: "decisionCloseButton"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            enabled: card.shown
            onClicked: card.viewModel.dismissCurrentRequest()
            Accessible.role: Accessible.Button
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: qsTr("Close")

            contentItem: Item {
                IconImage {
                    anchors.centerIn: parent
                    source: TKImage.url("close-icon")
                    sourceSize.width: 20
                    sourceSize.height: 20
                    color: TKColor.purple6
                }
            }

            TKFocusRing {
                radius: 6
            }
        }
    }
}
