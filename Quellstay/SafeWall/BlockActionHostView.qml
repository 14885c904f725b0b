import QtQuick
import QSTToolKit
import Quellstay.SafeWall

// The Safe Wall gate's sheet: a modal pane over the window that shows the top page of the
// gate's path at that page's size, while the flow says the sheet is shown. Nothing outside the
// pages closes it (no click outside): the pages' own buttons and the models decide. Escape does
// what the page's Cancel does (on the last page, its Okay); Return presses the focused button.
// Assistive technology knows it as a dialog named by the page's title.
//
// The window builds a new TimerViewModel and PartnerApprovalViewModel for each presentation and
// hands them in with the one flow of the process:
//
//   BlockActionHostView {
//       flow: gateFlow
//       timerViewModel: gateTimer
//       partnerApprovalViewModel: gateApproval
//   }
TKSheet {
    id: sheet

    required property BlockActionNavigationFlow flow
    required property TimerViewModel timerViewModel
    required property PartnerApprovalViewModel partnerApprovalViewModel
    // The texts of every page.
    readonly property var strings: timerViewModel.strings
    // The flow keeps the control that opened the sheet (ModalGuard): the sheet made again in a new
    // window, after its window was closed and shown, gives the focus back to it as it ends.
    readonly property QtObject openerKeeper: sheet.flow

    // What the page's Cancel does (the last page has none: its Okay closes the sheet).
    function cancel() {
        switch (flow.currentPage) {
        case "waitTime":
        case "countdownView":
            timerViewModel.cancel()
            break
        case "partnerApproval":
        case "approvalMessage":
            partnerApprovalViewModel.cancel()
            break
        case "approvalMessageSent":
            partnerApprovalViewModel.finish()
            break
        }
    }

    // The size of the page shown: fixed where the page has one, otherwise the page's own within
    // the bounds of its destination.
    readonly property real pageWidth: flow.currentPageWidth > 0 ? flow.currentPageWidth
                                      : ((pageLoader.item as Item)?.implicitWidth ?? 0)
    readonly property real pageHeight: {
        if (flow.currentPageHeight > 0) {
            return flow.currentPageHeight
        }
        let height = (pageLoader.item as Item)?.implicitHeight ?? 0
        if (flow.currentPageMinimumHeight > 0) {
            height = Math.max(height, flow.currentPageMinimumHeight)
        }
        if (flow.currentPageMaximumHeight > 0) {
            height = Math.min(height, flow.currentPageMaximumHeight)
        }
        // No taller than the sheet's room in its window (a large scale on a small screen), down to
        // its least height: its list scrolls. Below that the sheet scrolls the page.
        if (sheet.roomHeight > 0) {
            height = Math.min(height, Math.max(sheet.roomHeight, flow.currentPageMinimumHeight))
        }
        return height
    }

    // The title of the page shown: the sheet's name.
    title: {
        switch (flow.currentPage) {
        case "waitTime": return strings.title
        case "countdownView": return strings.countdownHeaderText
        case "partnerApproval":
        case "approvalMessage": return strings.requestApprovalTitle
        case "approvalMessageSent": return strings.sentApprovalRequestTitle
        }
        return ""
    }
    visible: flow.isPresented && flow.count > 0
    padding: 0
    // The page fills the sheet to its edges.
    windowMargin: 0
    implicitWidth: pageWidth
    implicitHeight: pageHeight
    onCancelRequested: sheet.cancel()

    // Each page fills the sheet with its own ground. A ground of the sheet's own, resized with the
    // next page, left a line of its old top edge above the sheet at scale 1.5 (Qt 6.4).
    background: Item {
        objectName: "sheetBackground"
    }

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

    Component {
        id: waitTimePage
        WaitTimeView {
            objectName: "waitTimeView"
            // Made by another file (a stack, loader, sheet or tab bar), these components reach this page's
            // objects by id, which Qt 6.4's qmllint calls unqualified; a bound component cannot be made there.
            // qmllint disable unqualified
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
            // qmllint enable unqualified
        }
    }
}
