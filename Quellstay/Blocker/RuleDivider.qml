import QtQuick
import QSTToolKit

// The line between two rule rows: one point high in the layout, drawn as thick as every other such
// line on the screen. The scene graph rounds both edges of a line to the screen's pixels, so that at
// a scale such as 1.5 a line of one point covers one pixel or two by where it falls (lines a row
// apart would differ). Before each frame is drawn, the line moves by a whole point (up or down, at
// most two) to where it covers the rounded scale's pixels (two at 1.5), wherever the rows and the
// scrolling have put it. A move by less than a point would leave pixels behind where the scene
// graph repaints only what changed.
Item {
    id: divider

    property color color: TKColor.gray3
    property real leftInset: 24
    property real rightInset: 24

    implicitHeight: 1
    Accessible.ignored: true

    function align() {
        const ratio = Screen.devicePixelRatio
        const top = divider.mapToItem(null, 0, 0).y
        const wanted = Math.max(1, Math.round(ratio))
        const rows = at => Math.round((at + 1) * ratio) - Math.round(at * ratio)
        for (const shift of [0, -1, 1, -2, 2]) {
            if (rows(top + shift) === wanted) {
                line.y = shift
                return
            }
        }
        line.y = 0
    }

    Rectangle {
        id: line
        objectName: "dividerLine"
        x: divider.leftInset
        width: divider.width - divider.leftInset - divider.rightInset
        height: 1
        color: divider.color
    }

    Connections {
        target: divider.Window.window
        function onAfterAnimating() { divider.align() }
    }
    Component.onCompleted: align()
}
