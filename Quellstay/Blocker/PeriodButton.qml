import QtQuick
import QtQuick.Templates as T
import QSTToolKit

// One half of the AM/PM switch: its label on a 40 by 24 button, shaded while selected. Only the
// corners named in `corners` are rounded, so two halves stacked on each other join square.
T.RadioButton {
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
    // A radio button, so that the control itself tells assistive technology its role and
    // checked state (it overrides what the attached Accessible says); the choice stays the owner's.
    autoExclusive: false
    checked: selected
    // A click toggles the mark: the owner's choice decides it again.
    onToggled: checked = Qt.binding(() => period.selected)
    Accessible.role: Accessible.RadioButton
    Accessible.onPressAction: if (enabled) clicked()
    Accessible.onToggleAction: if (enabled) clicked()
    // The rounded-corners shape: the corners named in `corners` are rounded with radius 5, the
    // others square; filled grey while selected, outlined in the same grey.
    // The shape names itself by id, so it is made with the control rather than deferred.
    background: Canvas { // qmllint disable deferred-property-id
        id: shape
        readonly property color fill: period.selected ? Qt.rgba(0x79 / 255, 0x74 / 255, 0x7E / 255, 0.2)
                                                      : TKColor.purple1
        onFillChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const context = getContext("2d")
            context.reset()
            const radius = 5
            const rounded = corner => (period.corners & corner) !== 0 ? radius : 0
            // Half a point in, so that the 1-point line lies on whole pixels.
            const left = 0.5, top = 0.5, right = width - 0.5, bottom = height - 0.5
            context.beginPath()
            context.moveTo(left, top + rounded(period.topLeft))
            context.arcTo(left, top, left + rounded(period.topLeft), top, rounded(period.topLeft))
            context.lineTo(right - rounded(period.topRight), top)
            context.arcTo(right, top, right, top + rounded(period.topRight), rounded(period.topRight))
            context.lineTo(right, bottom - rounded(period.bottomRight))
            context.arcTo(right, bottom, right - rounded(period.bottomRight), bottom, rounded(period.bottomRight))
            context.lineTo(left + rounded(period.bottomLeft), bottom)
            context.arcTo(left, bottom, left, bottom - rounded(period.bottomLeft), rounded(period.bottomLeft))
            context.closePath()
            context.fillStyle = shape.fill
            context.fill()
            context.strokeStyle = "#79747E"
            context.lineWidth = 1
            context.stroke()
        }
    }
    // The half with the keyboard's focus lies over the other, so that its ring shows whole.
    z: visualFocus ? 1 : 0
    TKFocusRing {
        radius: 5
    }
    contentItem: Text {
        text: period.label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: TKFont.interMedium16
        color: period.selected ? "#31111D" : TKColor.interventionBlackPurple
    }
}
