import QtQuick
import QtQuick.Layouts
import QSTToolKit
import Quellstay.SafeWall

// The reason page of the gate's partner road: the user writes why the change is wanted and
// confirms (Confirm, or Return in the field), which sends the approval request.
Rectangle {
    id: page

    required property var strings
    required property PartnerApprovalViewModel viewModel

    implicitWidth: 576
    implicitHeight: 300
    color: TKColor.backgroundMedium

    // While the request is sent, the page waits under the spinner; "Confirm" keeps the focus it
    // had.
    TKBusyPart {
        anchors.fill: parent
        busy: page.viewModel.isLoading
        spinnerName: "messageSpinner"
        veilColor: Qt.rgba(page.color.r, page.color.g, page.color.b, 0.5)

        ColumnLayout {
            objectName: "messageContent"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 16
            spacing: 0

            GatePageHeader {
                icon: "warning-icon"
                title: page.strings.requestApprovalTitle
                description: page.strings.requestApprovalMessageSubTitle
                Layout.fillWidth: true
            }

            BorderedTextField {
                id: reasonField
                objectName: "reasonField"
                type: BorderedTextField.Type.TextField
                text: page.viewModel.approvalMessage
                onTextChanged: page.viewModel.approvalMessage = text
                // Return in the one-line field sends the request, as Confirm does.
                onAccepted: {
                    if (!page.viewModel.isLoading) {
                        page.viewModel.sendApprovalRequest()
                    }
                }
                textPlaceholder: page.strings.messagePlaceholder
                header: ""
                textFont: TKFont.interRegular16
                textColor: TKColor.purple6
                headerFont: TKFont.nsInterMedium12
                headerColor: TKColor.purple6
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 8
            }

            Item { Layout.fillHeight: true }

            RowLayout {
                spacing: 0
                Layout.fillWidth: true
                Layout.preferredHeight: 60

                Item { Layout.fillWidth: true }

                GatePageButton {
                    objectName: "confirmButton"
                    text: page.strings.confirmButtonTitle
                    textColor: TKColor.gray6
                    onClicked: page.viewModel.sendApprovalRequest()
                }

                GatePageButton {
                    objectName: "cancelButton"
                    text: page.strings.cancelButtonTitle
                    textColor: TKColor.purple6
                    onClicked: page.viewModel.cancel()
                }
            }
        }
    }

    ErrorAlert {
        objectName: "messageAlert"
        presenter: page.viewModel.errorAlert
        buttonTitle: "OK"
    }
}
