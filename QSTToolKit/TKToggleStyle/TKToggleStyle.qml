import QtQuick
import QtQuick.Templates as T
import QSTToolKit

// A switch drawn as a small rounded track with a sliding knob; its label is not shown. A click
// anywhere on it toggles `checked`. Disabled, it is drawn faded.
T.Switch {
    id: control

    property color activeColor: TKColor.purple6

    implicitWidth: 39
    implicitHeight: 24
    padding: 0
    spacing: 0
    contentItem: null

    indicator: Item {
        objectName: "switchIndicator"
        opacity: control.enabled ? 1 : 0.4
        width: 39
        height: 24
        anchors.centerIn: parent

        Rectangle {
            objectName: "track"
            anchors.fill: parent
            radius: 12
            color: control.checked ? control.activeColor : TKColor.named("#E6E0E9")
            border.color: TKColor.gray4
            border.width: 1
        }

        Rectangle {
            objectName: "knob"
            readonly property real inset: control.checked ? 4 : 6
            readonly property real centreOffset: control.checked ? 8 : -8
            width: Math.min(parent.width, parent.height) - 2 * inset
            height: width
            radius: width / 2
            x: (parent.width - width) / 2 + centreOffset
            y: (parent.height - height) / 2
            color: control.checked ? "white" : TKColor.gray4

            // A critically damped spring that settles in about half a second.
            Behavior on x { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
            Behavior on width { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
            Behavior on color { ColorAnimation { duration: 500; easing.type: Easing.OutCubic } }
        }
    }

    TKFocusRing {
        shown: control.visualFocus
        radius: 12
    }
}
