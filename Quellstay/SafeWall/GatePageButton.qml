import QtQuick
import QtQuick.Templates as T
import QSTToolKit

// The borderless button of the gate's pages: its caption in `textColor`, centred in a frame at
// least 79 × 36 points, the whole frame taking clicks. The keyboard's focus is drawn round the
// frame.
T.AbstractButton {
    id: control

    property color textColor: TKColor.gray6

    leftPadding: 8
    rightPadding: 8
    implicitWidth: Math.max(79, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 36
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (enabled) clicked()
    Accessible.name: control.text

    background: Rectangle {
        // Almost transparent, so that the whole frame answers clicks.
        color: Qt.rgba(1, 1, 1, 0.0001)
    }

    contentItem: Text {
        text: control.text
        font: TKFont.interMedium14
        color: control.textColor
        opacity: control.enabled ? (control.pressed ? 0.6 : 1.0) : 0.4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    TKFocusRing {
        radius: 8
        offset: -2
    }
}
