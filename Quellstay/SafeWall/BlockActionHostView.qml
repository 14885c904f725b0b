import QtQuick
import QtQuick.Templates as T
import QSTToolKit
import Quellstay.SafeWall

// The Safe Wall gate's sheet: a modal pane over the window that shows the top page of the
// gate's path at that page's size, while the flow says the sheet is shown. Nothing outside the
// pages closes it (no click outside, no Escape): the pages' own buttons and the models decide.
//
// The window builds a new TimerViewModel and PartnerApprovalViewModel for each presentation and
// hands them in with the one flow of the process:
//
//   BlockActionHostView {
//       flow: gateFlow
//       timerViewModel: gateTimer
//       partnerApprovalViewModel: gateApproval
//   }
T.Popup {
    id: sheet

    required property BlockActionNavigationFlow flow
    required property TimerViewModel timerViewModel
    required property PartnerApprovalViewModel partnerApprovalViewModel
    // The texts of every page.
    readonly property var strings: timerViewModel.strings

    // The size of the page shown: fixed where the page has one, otherwise the page's own within
    // the bounds of its destination.
    readonly property real pageWidth: flow.currentPageWidth > 0 ? flow.currentPageWidth
                                      : (pageLoader.item ? pageLoader.item.implicitWidth : 0)
    readonly property real pageHeight: {
        if (flow.currentPageHeight > 0) {
            return flow.currentPageHeight
        }
        let height = pageLoader.item ? pageLoader.item.implicitHeight : 0
        if (flow.currentPageMinimumHeight > 0) {
            height = Math.max(height, flow.currentPageMinimumHeight)
        }
        if (flow.currentPageMaximumHeight > 0) {
            height = Math.min(height, flow.currentPageMaximumHeight)
        }
        return height
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    closePolicy: T.Popup.NoAutoClose
    visible: flow.isPresented && flow.count > 0
    padding: 0
    width: pageWidth
    height: pageHeight

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.3)
    }

    background: Rectangle {
        objectName: "sheetBackground"
        radius: 10
        color: TKColor.backgroundMedium
    }

    contentItem: Item {
        objectName: "sheetContent"
        clip: true

        Loader {
            id: pageLoader
            objectName: "pageLoader"
            width: sheet.pageWidth
            height: sheet.pageHeight
            sourceComponent: {
                switch (sheet.flow.currentPage) {
                case "waitTime": return waitTimePage
                case "countdownView": return countdownPage
                case "partnerApproval": return partnerApprovalPage
                case "approvalMessage": return approvalMessagePage
                case "approvalMessageSent": return approvalMessageSentPage
                }
                return null
            }
        }
    }

    Component {
        id: waitTimePage
        WaitTimeView {
            objectName: "waitTimeView"
            strings: sheet.strings
            viewModel: sheet.timerViewModel
            modeId: sheet.flow.currentModeId
        }
    }

    Component {
        id: countdownPage
        CountdownView {
            objectName: "countdownView"
            strings: sheet.strings
            viewModel: sheet.timerViewModel
        }
    }

    Component {
        id: partnerApprovalPage
        PartnerApprovalView {
            objectName: "partnerApprovalView"
            strings: sheet.strings
            viewModel: sheet.partnerApprovalViewModel
            modeId: sheet.flow.currentModeId
        }
    }

    Component {
        id: approvalMessagePage
        PartnerApprovalMessageView {
            objectName: "approvalMessageView"
            strings: sheet.strings
            viewModel: sheet.partnerApprovalViewModel
        }
    }

    Component {
        id: approvalMessageSentPage
        PartnerApprovalMessageSentView {
            objectName: "approvalMessageSentView"
            strings: sheet.strings
            viewModel: sheet.partnerApprovalViewModel
        }
    }
}
