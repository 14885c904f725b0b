import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Templates as T
import QSTToolKit

// A sheet: a modal pane over its window, centred on whole pixels, that nothing outside it closes
// (no click outside): its buttons and keys decide. Escape asks for what its Cancel does
// (cancelRequested()); Return and Enter press the focused button, or else, where the sheet says so
// (`returnAccepts`), ask for what its OK does (acceptRequested()). Assistive technology knows it as a
// dialog named by its title.
//
// It is never larger than its window (`windowMargin` clear of each edge), at any scale: what it
// holds keeps its own size and scrolls inside it, the control that the focus comes to scrolled into
// view, while its buttons stay in view under it. Its size is its content's, or the implicit size a
// sheet gives itself:
//
//   TKSheet {
//       title: "Select Duration"
//       implicitWidth: 328
//       onCancelRequested: picker.cancel()
//       Text { text: "What it holds, laid out as in a Column" }
//       buttons: Row {
//           anchors.right: parent.right
//           SheetButton { text: "Cancel"; onClicked: picker.cancel() }
//       }
//   }
T.Popup {
    id: sheet

    // Its name.
    property string title
    // What it holds, laid out one under the other (a Column's children), `spacing` apart, as wide as
    // the sheet's content is at its implicit width.
    default property alias bodyData: body.data
    // The buttons under what it holds, `spacing` below it, as wide as the sheet's content: they
    // stay in view while it scrolls.
    property alias buttons: buttonBar.data
    // Whether Return, where no button has the focus, asks for the sheet's OK.
    property bool returnAccepts: false
    // How far it keeps from its window's edges.
    property real windowMargin: 8
    // The room kept round what it holds for the focus rings of its controls at its edges (never more
    // than the padding): what scrolls is cut off only that far out.
    property real ringRoom: Math.min(8, sheet.leftPadding, sheet.rightPadding, sheet.topPadding)
    // Whether what it holds is larger than the room it has, and scrolls.
    readonly property bool scrolls: scroller.contentHeight > scroller.height + 0.5
                                    || scroller.contentWidth > scroller.width + 0.5

    signal cancelRequested()
    signal acceptRequested()

    // The room in its window.
    readonly property real roomWidth: ((parent as Item)?.width ?? Number.POSITIVE_INFINITY) - 2 * windowMargin
    readonly property real roomHeight: ((parent as Item)?.height ?? Number.POSITIVE_INFINITY) - 2 * windowMargin

    parent: T.Overlay.overlay
    modal: true
    dim: true
    closePolicy: T.Popup.NoAutoClose
    spacing: 20
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    width: Math.max(0, Math.min(implicitWidth, roomWidth))
    height: Math.max(0, Math.min(implicitHeight, roomHeight))
    // Centred on whole pixels. The software scene graph repaints by whole logical pixels: where an
    // opaque sheet ends inside one (centred, a sheet whose height differs from the window's by an odd
    // number ends half-way), a repaint of part of the window clears that pixel and paints only part
    // of it again, leaving a line of the window's clear ground (black on X11) at scales above 1.
    x: Math.round(((parent as Item)?.width ?? width) / 2 - width / 2)
    y: Math.round(((parent as Item)?.height ?? height) / 2 - height / 2)

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.3)
    }

    // The content names its parts by id, so it is made with the control rather than deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        id: frame
        objectName: "sheetContent"
        readonly property bool hasButtons: buttonBar.children.length > 0

        implicitWidth: Math.max(body.implicitWidth, buttonBar.implicitWidth)
        implicitHeight: body.implicitHeight + (hasButtons ? sheet.spacing + buttonBar.implicitHeight : 0)

        Keys.onEscapePressed: sheet.cancelRequested()
        Keys.onReturnPressed: event => frame.returnKey(event)
        Keys.onEnterPressed: event => frame.returnKey(event)

        function returnKey(event: KeyEvent) {
            if (SheetKeys.pressFocused(Window.activeFocusItem)) {
                return
            }
            if (sheet.returnAccepts) {
                sheet.acceptRequested()
            } else {
                event.accepted = false
            }
        }

        // What it holds, at its own size, in the room above the buttons; it reaches `ringRoom` into
        // the padding so that the rings of the controls at its edges show whole.
        Flickable {
            id: scroller
            objectName: "sheetScroller"
            x: -sheet.ringRoom
            y: -sheet.ringRoom
            width: frame.width + 2 * sheet.ringRoom
            height: frame.height - (frame.hasButtons ? sheet.spacing + buttonBar.height : 0) + 2 * sheet.ringRoom
            // As wide as the sheet would be with room enough (its implicit width: what it holds
            // takes its width from the sheet, when it does, and not the other way round).
            contentWidth: Math.max(width, sheet.implicitWidth - sheet.leftPadding - sheet.rightPadding
                                          + 2 * sheet.ringRoom)
            contentHeight: Math.max(height, body.implicitHeight + 2 * sheet.ringRoom)
            clip: true
            interactive: sheet.scrolls
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: body
                objectName: "sheetBody"
                x: sheet.ringRoom
                y: sheet.ringRoom
                width: scroller.contentWidth - 2 * sheet.ringRoom
                spacing: sheet.spacing
            }

            // A control that the focus comes to scrolls into view.
            TKRevealFocus {
                flickable: scroller
            }

            // Shown while what it holds scrolls, in the padding beside it where there is room.
            Basic.ScrollBar.vertical: Basic.ScrollBar {
                objectName: "sheetScrollBar"
                parent: frame
                policy: Basic.ScrollBar.AlwaysOn
                visible: scroller.contentHeight > scroller.height + 0.5
                x: sheet.rightPadding >= width + 4 ? frame.width + (sheet.rightPadding - width) / 2 : frame.width - width
                y: 0
                height: frame.height - (frame.hasButtons ? sheet.spacing + buttonBar.height : 0)
                Accessible.name: sheet.title
            }
        }

        Item {
            id: buttonBar
            objectName: "sheetButtons"
            y: frame.height - height
            width: frame.width
            height: implicitHeight
            // What the buttons ask for, not where they lie (placed from the bar's width, their
            // places follow the sheet's).
            implicitWidth: {
                let widest = 0
                for (let i = 0; i < children.length; ++i)
                    widest = Math.max(widest, children[i].implicitWidth)
                return widest
            }
            implicitHeight: {
                let highest = 0
                for (let i = 0; i < children.length; ++i)
                    highest = Math.max(highest, children[i].height)
                return highest
            }
            visible: frame.hasButtons
        }
    }
}
