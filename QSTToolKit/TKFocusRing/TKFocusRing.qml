import QtQuick
import QtQuick.Templates as T
import QSTToolKit

// The keyboard focus drawn round a control: a dark line `offset` outside its box, with a white
// line inside it, so that the mark stands out at 3:1 or more on light grounds (the dark line) and
// on dark or coloured ones (the white line). Put it in the control and say when it shows:
//
//   T.AbstractButton {
//       TKFocusRing { shown: parent.visualFocus; radius: 8 }
//   }
//
// It shows for the keyboard's focus only (Tab, Shift+Tab, a shortcut: `visualFocus`), never after
// a click. `radius` is the control's own corner radius (by default its background's, when that is
// a rounded rectangle; half its size for a round control); the ring follows it at its distance. A
// ring drawn inside the control (an `offset` under its 3 points of width) stays 2 points clear of
// the control's content, its text and icons: it goes out as far as it must.
Item {
    id: ring

    readonly property T.Control control: ring.parent as T.Control
    property bool shown: control !== null && control.visualFocus
    property real radius: (ring.control?.background as Rectangle)?.radius ?? 0
    property real offset: 3
    property color color: TKColor.purple999

    // The width of the two lines, and the room a ring inside keeps from the content.
    readonly property real lineWidth: 3
    readonly property real contentGap: 2
    // How far the control's content lies inside the control's edges, at the closest: the box of
    // what its content item holds and shows, else that item's own box.
    readonly property real contentClearance: {
        const content = ring.control?.contentItem ?? null
        if (!content || !content.visible)
            return Number.POSITIVE_INFINITY
        let left = content.x
        let top = content.y
        let width = content.width
        let height = content.height
        // What it holds that shows, when it holds anything: the union of their boxes.
        let inner = null
        for (let i = 0; i < content.children.length; ++i) {
            const child = content.children[i]
            if (!child.visible || child.width <= 0 || child.height <= 0)
                continue
            inner = inner === null ? Qt.rect(child.x, child.y, child.width, child.height)
                                   : Qt.rect(Math.min(inner.x, child.x), Math.min(inner.y, child.y),
                                             Math.max(inner.x + inner.width, child.x + child.width) - Math.min(inner.x, child.x),
                                             Math.max(inner.y + inner.height, child.y + child.height) - Math.min(inner.y, child.y))
        }
        if (inner !== null) {
            left += inner.x
            top += inner.y
            width = inner.width
            height = inner.height
        }
        return Math.max(0, Math.min(left, top, ring.control.width - left - width,
                                    ring.control.height - top - height))
    }
    // The offset drawn: `offset`, or further out where a ring inside would come near the content.
    readonly property real drawnOffset: offset >= lineWidth ? offset
                                        : Math.max(offset, lineWidth + contentGap - contentClearance)

    objectName: "focusRing"
    visible: shown
    x: -drawnOffset
    y: -drawnOffset
    width: parent ? parent.width + 2 * drawnOffset : 0
    height: parent ? parent.height + 2 * drawnOffset : 0
    z: 100
    Accessible.ignored: true

    Rectangle {
        objectName: "focusRingLine"
        anchors.fill: parent
        color: "transparent"
        radius: ring.radius > 0 ? Math.max(0, ring.radius + ring.drawnOffset) : 0
        border.width: 2
        border.color: ring.color
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        color: "transparent"
        radius: ring.radius > 0 ? Math.max(0, ring.radius + ring.drawnOffset - 2) : 0
        border.width: 1
        border.color: "white"
    }
}
