import QtQuick
import QtQuick.Controls
import QSTToolKit

// One half of the AM/PM switch: its label on a 40 by 24 button, shaded while selected. Only the
// corners named in `corners` are rounded, so two halves stacked on each other join square.
AbstractButton {
    id: period
    // The rounded corners: topLeft 1, topRight 2, bottomRight 4, bottomLeft 8.
    readonly property int topLeft: 1
    readonly property int topRight: 2
    readonly property int bottomRight: 4
    readonly property int bottomLeft: 8
    property string label
    property bool selected: false
    property int corners: topLeft | topRight | bottomRight | bottomLeft

    width: 40
    height: 24
    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: selected
    background: Rectangle {
        radius: 5
        color: period.selected ? Qt.rgba(0x79 / 255, 0x74 / 255, 0x7E / 255, 0.2) : TKColor.purple1
        border.width: 1
        border.color: "#79747E"
        // Square off the edge whose corners are not rounded.
        Rectangle {
            readonly property bool topRounded: (period.corners & (period.topLeft | period.topRight)) !== 0
            readonly property bool bottomRounded: (period.corners & (period.bottomLeft | period.bottomRight)) !== 0
            visible: topRounded !== bottomRounded
            x: 1
            width: parent.width - 2
            height: parent.radius
            y: topRounded ? parent.height - height : 0
            color: parent.color
        }
    }
    contentItem: Text {
        text: period.label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: TKFont.interMedium16
        color: period.selected ? "#31111D" : TKColor.interventionBlackPurple
    }
}
