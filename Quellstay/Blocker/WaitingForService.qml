import QtQuick
import QSTToolKit

// What a page of the tab shows while it cannot show the rules: a spinner, and, while the
// configuration is not known, the line saying that the rules wait for the service.
Item {
    id: waiting

    // The line under the spinner; empty shows the spinner alone.
    property string text

    MacOSProgressSpinner {
        id: spinner
        objectName: "rulesSpinner"
        anchors.centerIn: parent
        color: TKColor.gray6
    }

    TKText {
        objectName: "rulesWaitingText"
        anchors.top: spinner.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(360, waiting.width)
        visible: waiting.text.length > 0
        text: waiting.text
        textFormat: Text.PlainText
        font: TKFont.interRegular16
        color: TKColor.gray6
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
