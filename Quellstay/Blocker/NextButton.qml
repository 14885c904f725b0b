import QtQuick
import QSTToolKit

// The wizard's forward button, in the page's bottom trailing corner.
TKRoundedButton {
    objectName: "nextButton"
    text: "Next"
    foregroundColor: TKColor.purple6
    backgroundColor: TKColor.backgroundLight
    strokeColor: TKColor.purple6
    stroke: 2
    cornerRadius: 25
    textFont: TKFont.interRegular16
    width: 109
    height: 40
    anchors { right: parent.right; bottom: parent.bottom; rightMargin: 16; bottomMargin: 24 }
    Accessible.role: Accessible.Button
    Accessible.name: text
}
