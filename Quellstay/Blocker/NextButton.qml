import QtQuick
import QSTToolKit

// The wizard's forward button, in the page's bottom trailing corner. Disabled, its caption and
// outline are grey instead of purple; the caption stays as readable as the page's other texts.
TKRoundedButton {
    objectName: "nextButton"
    text: "Next"
    foregroundColor: enabled ? TKColor.purple6 : TKColor.gray5
    backgroundColor: TKColor.backgroundLight
    strokeColor: enabled ? TKColor.purple6 : TKColor.gray3
    stroke: 2
    cornerRadius: 25
    textFont: TKFont.interRegular16
    width: 109
    height: 40
    anchors { right: parent.right; bottom: parent.bottom; rightMargin: 16; bottomMargin: 24 }
    Accessible.role: Accessible.Button
    Accessible.name: text
}
