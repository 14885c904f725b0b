import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// The application's push button: a caption between optional icons, on a capsule fill inside a
// rounded outline. Pressing it emits clicked(), on the main thread. A disabled button (its
// buttonState Disabled, or disabled itself or by what holds it) ignores presses and looks it: its
// caption and tinted icons in gray5 on a gray1 fill (4.6:1, as readable as the other texts), a
// thin gray3 outline.
T.Button {
    id: control

    // Users name the button and give it a role; with those set, a press from an assistive
    // technology reaches the button only through this handler.
    Accessible.onPressAction: if (control.enabled) control.clicked()

    enum State { Normal, Disabled }

    property real stroke: 1
    property real cornerRadius: 25
    property color foregroundColor: TKColor.gray6
    property color backgroundColor: "transparent"
    property url leftIcon
    // A colour tints the icon; undefined leaves the image's own colours.
    property var leftIconForegroundColor
    property var rightIconForegroundColor
    // The size of the left icon; undefined leaves the image's own size.
    property var leftIconFrame
    property url rightIcon
    property color strokeColor: TKColor.gray4
    property font textFont: TKFont.interMedium14
    property int buttonState: TKRoundedButton.State.Normal
    // Shown on a dark ground: its focus ring light.
    property bool overDarkGround: false

    readonly property bool isDisabled: buttonState === TKRoundedButton.State.Disabled || !enabled

    enabled: buttonState !== TKRoundedButton.State.Disabled
    leftPadding: 24
    rightPadding: 24
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(implicitContentHeight, 40)

    // Return and Enter press the focused button as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // The content names its parts by id, so it is made with the control rather than deferred. It
    // is clipped to the button's box; the focus ring round the button is not.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Item {
            objectName: "contentClip"
            x: -control.leftPadding
            y: -control.topPadding
            width: control.width
            height: control.height
            clip: true

            // Left icon, caption and right icon, 10 apart; the caption keeps its place (and the
            // spacing before it) even when it is empty.
            Item {
                id: row
                readonly property real spacing: 10
                x: control.leftPadding + (control.availableWidth - width) / 2
                y: control.topPadding + (control.availableHeight - height) / 2
                implicitWidth: (rightIconImage.visible ? rightIconImage.x + rightIconImage.width : caption.x + caption.width)
                implicitHeight: Math.max(leftIconImage.visible ? leftIconImage.height : 0, caption.implicitHeight,
                                         rightIconImage.visible ? rightIconImage.height : 0)
                width: implicitWidth
                height: implicitHeight

                IconImage {
                    id: leftIconImage
                    objectName: "leftIcon"
                    visible: String(control.leftIcon) !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    x: 0
                    source: control.leftIcon
                    color: control.leftIconForegroundColor === undefined ? "transparent"
                           : (control.isDisabled ? TKColor.gray5 : control.leftIconForegroundColor)
                    sourceSize: control.leftIconFrame !== undefined ? control.leftIconFrame : Qt.size(0, 0)
                    width: control.leftIconFrame !== undefined ? control.leftIconFrame.width : implicitWidth
                    height: control.leftIconFrame !== undefined ? control.leftIconFrame.height : implicitHeight
                }

                Text {
                    id: caption
                    objectName: "caption"
                    readonly property real available: control.availableWidth
                        - (leftIconImage.visible ? leftIconImage.width + row.spacing : 0)
                        - (rightIconImage.visible ? rightIconImage.width + row.spacing : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    x: leftIconImage.visible ? leftIconImage.width + row.spacing : 0
                    width: Math.max(0, Math.min(implicitWidth, available))
                    text: control.text
                    font: control.textFont
                    color: control.isDisabled ? TKColor.gray5 : control.foregroundColor
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                IconImage {
                    id: rightIconImage
                    objectName: "rightIcon"
                    visible: String(control.rightIcon) !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    x: caption.x + caption.width + row.spacing
                    source: control.rightIcon
                    color: control.rightIconForegroundColor === undefined ? "transparent"
                           : (control.isDisabled ? TKColor.gray5 : control.rightIconForegroundColor)
                }
            }
        }
    }

    // The fill is a capsule whatever the corner radius; the outline follows the corner radius.
    background: Rectangle {
        objectName: "fill"
        radius: Math.min(width, height) / 2
        color: control.isDisabled ? TKColor.gray1 : control.backgroundColor
    }

    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        z: 1
        color: "transparent"
        radius: control.cornerRadius
        border.width: control.isDisabled ? 1 : control.stroke
        border.color: control.isDisabled ? TKColor.gray3 : control.strokeColor
    }

    TKFocusRing {
        shown: control.visualFocus
        radius: Math.min(control.cornerRadius, control.height / 2)
        overDarkGround: control.overDarkGround
    }
}
