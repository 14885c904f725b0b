pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.SafeWall

// The first page of the gate's partner road: the user picks the partner who is to approve the
// change. An empty list offers a retry; "Continue" goes on to the reason page.
Rectangle {
    id: page

    required property var strings
    required property PartnerApprovalViewModel viewModel
    // The filing this page was opened for.
    required property string modeId

    implicitWidth: 576
    implicitHeight: content.implicitHeight + content.anchors.topMargin
    color: TKColor.backgroundMedium

    // While the partners load again, the page waits under the spinner; "Retry" keeps the focus it
    // had.
    TKBusyPart {
        anchors.fill: parent
        busy: page.viewModel.isLoading
        spinnerName: "partnerSpinner"
        veilColor: Qt.rgba(page.color.r, page.color.g, page.color.b, 0.5)

        ColumnLayout {
            id: content
            objectName: "partnerContent"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 16
            spacing: 0

            GatePageHeader {
                icon: "warning-icon"
                title: page.strings.requestApprovalTitle
                description: page.strings.requestApprovalSubTitle
                Layout.fillWidth: true
            }

            ListView {
                id: partnerList
                objectName: "partnerList"
                visible: page.viewModel.hasPartners
                model: page.viewModel.partners
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 12
                Layout.minimumHeight: 60
                implicitHeight: contentHeight
                Basic.ScrollBar.vertical: Basic.ScrollBar {
                    id: partnerScrollBar
                    objectName: "partnerScrollBar"
                    // Only while the list overflows: an "as needed" bar shown once during the first layout
                    // would stay on screen while it fades out.
                    policy: Basic.ScrollBar.AlwaysOn
                    visible: partnerList.contentHeight > partnerList.height
                }
                Accessible.role: Accessible.List
                // Not the page's title, which names the sheet around it.
                Accessible.name: qsTr("Accountability partners")

                // The list makes its rows anew on each choice: a choice made from the keyboard leaves
                // the focus on the chosen row, once that row is in the list.
                property bool focusChosen: false
                Timer {
                    id: focusChosenRow
                    property Item row: null
                    interval: 0
                    onTriggered: row?.forceActiveFocus(Qt.TabFocusReason)
                }

                delegate: PartnerRow {
                    id: partnerRow
                    // Beside the scroll bar, not under it.
                    width: partnerList.width - (partnerScrollBar.visible ? partnerScrollBar.width + 4 : 0)
                    onClicked: {
                        partnerList.focusChosen = partnerRow.activeFocus
                        page.viewModel.selectPartner(partnerRow.partnerId)
                    }
                    Component.onCompleted: {
                        if (partnerList.focusChosen && partnerRow.isSelected) {
                            partnerList.focusChosen = false
                            focusChosenRow.row = partnerRow
                            focusChosenRow.start()
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "emptyPartners"
                visible: !page.viewModel.hasPartners
                spacing: 4
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 12

                TKText {
                    objectName: "emptyPartnersText"
                    text: page.strings.apListEmptyTitle
                    font: TKFont.interRegular14
                    color: TKColor.red4
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }

                GatePageButton {
                    objectName: "retryButton"
                    text: page.strings.retryButtonTitle
                    textColor: TKColor.gray6
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: page.viewModel.retry()
                }
            }

            RowLayout {
                spacing: 0
                Layout.fillWidth: true
                Layout.preferredHeight: 60

                Item { Layout.fillWidth: true }

                GatePageButton {
                    objectName: "continueButton"
                    text: page.strings.continueButtonTitle
                    textColor: TKColor.gray6
                    onClicked: page.viewModel.continueToMessage(page.modeId)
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
        objectName: "partnerAlert"
        presenter: page.viewModel.errorAlert
        buttonTitle: "OK"
    }
}
