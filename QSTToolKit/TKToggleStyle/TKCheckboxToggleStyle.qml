import QtQuick
import QtQuick.Templates as T
import QSTToolKit

// A switch drawn as a square check box before its label. A click anywhere on the row, label
// included, toggles `checked`, without animation. Disabled, its box is drawn in gray4 and its
// label in gray5 (still readable at 4.5:1 on light grounds).
T.CheckBox {
    id: control

    spacing: 8
    padding: 0
    font: TKFont.interMedium14
    implicitWidth: Math.max(implicitIndicatorWidth, implicitContentWidth)
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight)

    indicator: Item {
        objectName: "box"
        readonly property color tint: !control.enabled ? TKColor.gray4 : (control.checked ? TKColor.purple6 : TKColor.gray5)
        x: control.leftPadding
        y: (control.height - height) / 2
        width: 16
        height: 16

        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 3
            color: control.checked ? parent.tint : "transparent"
            border.color: parent.tint
            border.width: 1.5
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
