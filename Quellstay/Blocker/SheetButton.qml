import QtQuick
import QtQuick.Controls
import QSTToolKit

// "Cancel" or "OK" of a picker sheet: its caption in purple, with no frame; the keyboard's focus
// draws a ring round it (never a click's), and the caption keeps its colour.
Button {
    id: button
    flat: true
    font: TKFont.interMedium14
    palette.buttonText: TKColor.purple6
    contentItem: Text {
        text: button.text
        font: button.font
        color: TKColor.purple6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    TKFocusRing {
        radius: 8
    }
}
