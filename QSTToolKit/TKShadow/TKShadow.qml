pragma ComponentBehavior: Bound

import QtQuick

// A soft shadow round the box it fills, a little lower than the box: what floats over a page (a
// list, a card, a banner) reads as lying above what it covers. Put it behind the floating box:
//
//   TKShadow { anchors.fill: card; radius: 8 }
Item {
    id: shadow

    // The corner radius of the box.
    property real radius: 0
    // How far the shadow reaches beyond the box.
    property real spread: 12
    // The shadow's strength where it meets the box.
    property real strength: 0.3

    Repeater {
        model: 8
        Rectangle {
            required property int index
            readonly property real grow: shadow.spread * (index + 1) / 8
            x: -grow
            y: -grow + shadow.spread / 4
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.radius + grow
            color: "black"
            opacity: shadow.strength / 8 * (1 - index / 8)
        }
    }
}
