import QtQuick
import QtQuick.Templates as T
import QSTToolKit

// The keyboard focus drawn round a control: a dark line `offset` outside its box, with a white
// line inside it, so that the mark stands out at 3:1 or more on light grounds (the dark line) and
// on dark or coloured ones (the white line). On a dark ground (`overDarkGround`) the two swap: the
// light line outside, the dark one inside. Put it in the control and say when it shows:
//
//   T.AbstractButton {
//       TKFocusRing { shown: parent.visualFocus; radius: 8 }
//   }
//
// It shows for the keyboard's focus only (Tab, Shift+Tab, a shortcut: `visualFocus`), never after
// a click. `radius` is the control's own corner radius (by default its background's, when that is
// a rounded rectangle; half its size for a round control); the ring follows it at its distance. The
// ring stays 2 points clear of what the control's content draws, its text and icons: where it
// would come nearer (a ring inside the control, or text that reaches the control's edge), it goes
// out as far as it must.
Item {
    id: ring

    readonly property T.Control control: ring.parent as T.Control
    property bool shown: control !== null && control.visualFocus
    property real radius: (ring.control?.background as Rectangle)?.radius ?? 0
    property real offset: 3
    // Drawn over a dark ground: a light outer line.
    property bool overDarkGround: false
    property color color: overDarkGround ? TKColor.gray1 : TKColor.purple999
    property color innerColor: overDarkGround ? TKColor.purple999 : "white"

    // The width of the two lines, and the room kept from the content.
    readonly property real lineWidth: 3
    readonly property real contentGap: 3

    // The box, in the control, that an item of the content draws in: a text's painted lines
    // (which may reach past its own box), an image's painted picture, else the item's box.
    function drawnBox(item) {
        let left = 0
        let top = 0
        let width = item.width
        let height = item.height
        if (item.paintedWidth !== undefined && item.fillMode !== undefined && item.sourceSize !== undefined) {
            width = Math.min(item.width, item.paintedWidth)
            height = Math.min(item.height, item.paintedHeight)
            const horizontal = item.horizontalAlignment ?? Qt.AlignHCenter
            const vertical = item.verticalAlignment ?? Qt.AlignVCenter
            left = horizontal === Qt.AlignLeft ? 0 : horizontal === Qt.AlignRight ? item.width - width : (item.width - width) / 2
            top = vertical === Qt.AlignTop ? 0 : vertical === Qt.AlignBottom ? item.height - height : (item.height - height) / 2
        } else if (item.contentWidth !== undefined && item.horizontalAlignment !== undefined && item.text !== undefined) {
            if (item.text === "")
                return null
            const padLeft = item.leftPadding ?? 0
            const padTop = item.topPadding ?? 0
            const room = item.width - padLeft - (item.rightPadding ?? 0)
            const high = item.height - padTop - (item.bottomPadding ?? 0)
            width = item.contentWidth
            height = item.contentHeight
            const horizontal = item.horizontalAlignment & (Qt.AlignLeft | Qt.AlignRight | Qt.AlignHCenter)
            const vertical = (item.verticalAlignment ?? Qt.AlignTop) & (Qt.AlignTop | Qt.AlignBottom | Qt.AlignVCenter)
            left = padLeft + (horizontal === Qt.AlignRight ? room - width : horizontal === Qt.AlignHCenter ? (room - width) / 2 : 0)
            top = padTop + (vertical === Qt.AlignBottom ? high - height : vertical === Qt.AlignVCenter ? (high - height) / 2 : 0)
        }
        if (width <= 0 || height <= 0)
            return null
        const corner = item.mapToItem(ring.control, left, top)
        return Qt.rect(corner.x, corner.y, width, height)
    }

    // How far what the control's content draws lies inside the control's edges, at the closest
    // (negative where it reaches past them): the boxes of the shown items that draw (those that
    // hold nothing shown). Looked at as the ring shows and as the control's size changes.
    readonly property real contentClearance: {
        const control = ring.control
        const content = control?.contentItem ?? null
        if (!ring.shown || !content || !content.visible || control.width <= 0 || control.height <= 0)
            return Number.POSITIVE_INFINITY
        let left = Number.POSITIVE_INFINITY
        let top = Number.POSITIVE_INFINITY
        let right = Number.NEGATIVE_INFINITY
        let bottom = Number.NEGATIVE_INFINITY
        const visit = item => {
            let holds = false
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child === ring || !child.visible || child.opacity <= 0)
                    continue
                holds = true
                visit(child)
            }
            const box = holds ? null : ring.drawnBox(item)
            if (box) {
                left = Math.min(left, box.x)
                top = Math.min(top, box.y)
                right = Math.max(right, box.x + box.width)
                bottom = Math.max(bottom, box.y + box.height)
            }
        }
        visit(content)
        if (left > right)
            return Number.POSITIVE_INFINITY
        return Math.min(left, top, control.width - right, control.height - bottom)
    }
    // The offset drawn: `offset`, or further out where the ring would come nearer the content.
    readonly property real drawnOffset: Math.max(offset, lineWidth + contentGap - contentClearance)
    // The corners of the outer line: round as the control's at the ring's distance, but no
    // rounder than keeps the content as clear at the corners (where a text's box reaches) as
    // along the sides.
    readonly property real lineRadius: {
        if (ring.radius <= 0)
            return 0
        const round = ring.radius + ring.drawnOffset
        const clear = ring.contentClearance + ring.drawnOffset - ring.lineWidth
        if (!isFinite(clear))
            return Math.max(0, round)
        const innerEdge = (Math.SQRT2 * clear - ring.contentGap) / (Math.SQRT2 - 1)
        return Math.max(0, Math.min(round, innerEdge + ring.lineWidth))
    }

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
        radius: ring.lineRadius
        border.width: 2
        border.color: ring.color
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        color: "transparent"
        radius: Math.max(0, ring.lineRadius - 2)
        border.width: 1
        border.color: ring.innerColor
    }
}
