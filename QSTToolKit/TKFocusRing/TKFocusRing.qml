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
// `radius` is the control's own corner radius; the ring follows it at its distance.
Item {
    id: ring

    readonly property T.Control control: ring.parent as T.Control
    property bool shown: control !== null && control.visualFocus
    property real radius: 0
    property real offset: 3
    property color color: TKColor.purple999

    objectName: "focusRing"
    visible: shown
    x: -offset
    y: -offset
    width: parent ? parent.width + 2 * offset : 0
    height: parent ? parent.height + 2 * offset : 0
    z: 100
    Accessible.ignored: true

    Rectangle {
        objectName: "focusRingLine"
        anchors.fill: parent
        color: "transparent"
        radius: ring.radius > 0 ? ring.radius + ring.offset : 0
        border.width: 2
        border.color: ring.color
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        color: "transparent"
        radius: ring.radius > 0 ? ring.radius + ring.offset - 2 : 0
        border.width: 1
        border.color: "white"
    }
}
