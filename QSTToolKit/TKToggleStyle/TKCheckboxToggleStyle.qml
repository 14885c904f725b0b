import QtQuick
import QtQuick.Templates as T
import QSTToolKit

// A switch drawn as a square check box before its label. A click anywhere on the row, label
// included, toggles `checked`, without animation. Disabled, its box is drawn in gray4 and its
// label in gray5 (still readable at 4.5:1 on light grounds).
T.CheckBox {
    id: control

    // The colour of the box (its line, and its fill when ticked).
    readonly property color boxTint: !enabled ? TKColor.gray4 : (checked ? TKColor.purple6 : TKColor.gray5)

    spacing: 8
    padding: 0
    font: TKFont.interMedium14
    implicitWidth: Math.max(implicitIndicatorWidth, implicitContentWidth)
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight)

    indicator: Item {
        objectName: "box"
        readonly property color tint: control.boxTint
        x: control.leftPadding
        y: (control.height - height) / 2
        width: 16
        height: 16

        // The box is one picture, as the tick over it, so that its fill and its border fall on the
        // same pixels at any scale: a rectangle's parts are rounded to the screen's pixels one by
        // one, and one that starts half-way across a pixel (at 1.5) showed its fill a pixel
        // beyond its border at the bottom and the right.
        Canvas {
            objectName: "boxShape"
            anchors.fill: parent
            readonly property color tint: control.boxTint
            readonly property bool filled: control.checked
            onTintChanged: requestPaint()
            onFilledChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                // A line of 1.5 inside a box inset by 1, corners of 3 outside.
                const inset = 1.75
                ctx.beginPath()
                ctx.roundedRect(inset, inset, width - 2 * inset, height - 2 * inset, 2.25, 2.25)
                if (filled) {
                    ctx.fillStyle = tint
                    ctx.fill()
                }
                ctx.lineWidth = 1.5
                ctx.strokeStyle = tint
                ctx.stroke()
            }
        }

        Canvas {
            objectName: "checkmark"
            anchors.fill: parent
            visible: control.checked
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = "white"
                ctx.lineWidth = 2
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                ctx.beginPath()
                ctx.moveTo(width * 0.27, height * 0.52)
                ctx.lineTo(width * 0.44, height * 0.69)
                ctx.lineTo(width * 0.74, height * 0.33)
                ctx.stroke()
            }
        }
    }

    contentItem: Text {
        objectName: "label"
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.enabled ? TKColor.gray6 : TKColor.gray5
        verticalAlignment: Text.AlignVCenter
    }

    TKFocusRing {
        shown: control.visualFocus
        radius: 4
    }
}
