import QtQuick
import QtQuick.Layouts
import QSTToolKit
import Quellstay.SafeWall

// The last page of the gate's partner road: the approval request went out; "Okay" closes the
// sheet.
Rectangle {
    id: page

    required property var strings
    required property PartnerApprovalViewModel viewModel

    implicitWidth: 576
    implicitHeight: 328
    color: TKColor.backgroundMedium

    // While its view model still works, the page waits under the spinner.
    TKBusyPart {
        anchors.fill: parent
        busy: page.viewModel.isLoading
        spinnerName: "sentSpinner"
        veilColor: Qt.rgba(page.color.r, page.color.g, page.color.b, 0.5)

        ColumnLayout {
            objectName: "sentContent"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 16
            spacing: 0

            GatePageHeader {
                icon: "hourglass"
                iconSize: 104
                title: page.strings.sentApprovalRequestTitle
                description: page.strings.sentApprovalRequestDescription
                Layout.fillWidth: true
            }

            Item { Layout.fillHeight: true }

            RowLayout {
                spacing: 0
                Layout.fillWidth: true
                Layout.preferredHeight: 60

                Item { Layout.fillWidth: true }

                GatePageButton {
                    objectName: "okayButton"
                    text: page.strings.okayButtonTitle
                    textColor: TKColor.purple6
                    onClicked: page.viewModel.finish()
                }
            }
        }
    }
}
