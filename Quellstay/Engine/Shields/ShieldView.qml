import QtQuick
import QtQuick.Templates as T
import QSTToolKit

// What fills every shield window: a dark backdrop with the shield emblem, the title, the reason
// why the window is covered and one Close button. It keeps no state; the shield's owner gives it
// its texts and handles reportAlertClicked().
//
// Below 290 points of width or 375 of height it shows only the emblem and the button.
Item {
    id: root

    // A ShieldViewStrings: youText, protectedText, closeButtonTitle.
    required property var strings
    // Why the window is covered.
    required property string text
    // The owner's ShieldViewActions, told of every click; none when nobody listens.
    property QtObject actions: null

    // The Close button was clicked.
    signal reportAlertClicked()
    // The hidden button was clicked.
    signal hiddenButtonClicked()

    onReportAlertClicked: if (actions) actions.reportAlertClicked()
    onHiddenButtonClicked: if (actions) actions.hiddenButtonClicked()

    readonly property bool compact: width < 290 || height < 375

    // The window is named by the heading: what a screen reader says of the window over another
    // application's.
    Binding {
        target: root.Window.window
        property: "title"
        value: root.strings.youText + " " + root.strings.protectedText
        when: root.Window.window !== null
    }

    Image {
        objectName: "backdrop"
        anchors.fill: parent
        source: "qrc:/Resources/images/background-shielded.png"
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }

    // An elliptical shade centred in the view: black at 80% opacity inside a fifth of the
    // view's size, opaque black from two fifths outwards.
    Canvas {
        objectName: "shade"
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (width <= 0 || height <= 0)
                return
            ctx.save()
            ctx.translate(width / 2, height / 2)
            ctx.scale(width, height)
            const gradient = ctx.createRadialGradient(0, 0, 0.2, 0, 0, 0.4)
            gradient.addColorStop(0, Qt.rgba(0, 0, 0, 0.8))
            gradient.addColorStop(1, Qt.rgba(0, 0, 0, 1))
            ctx.fillStyle = gradient
            ctx.fillRect(-0.5, -0.5, 1, 1)
            ctx.restore()
        }
    }

    Loader {
        objectName: "content"
        anchors.centerIn: parent
        sourceComponent: root.compact ? compactLayout : regularLayout
    }

    Component {
        id: compactLayout

        Column {
            objectName: "compactLayout"
            spacing: 8

            Image {
                objectName: "emblem"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 50
                height: 50
                source: "qrc:/Resources/images/shield.png"
                sourceSize: Qt.size(100, 100)
                opacity: 0.8
            }

            HiddenButton {
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: root.hiddenButtonClicked()
            }

            CloseButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.strings.closeButtonTitle
                onClicked: root.reportAlertClicked()
            }
        }
    }

    Component {
        id: regularLayout

        Item {
            objectName: "regularLayout"
            width: 290
            height: 375

            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 32

                Column {
                    objectName: "title"
                    width: parent.width
                    spacing: 0

                    Text {
                        objectName: "youText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.strings.youText
                        font: TKFont.interMedium14
                        color: TKColor.purple4
                    }

                    Text {
                        objectName: "protectedText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.strings.protectedText
                        font: TKFont.poppinsMedium32
                        color: TKColor.gray1
                    }
                }

                HiddenButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    onClicked: root.hiddenButtonClicked()
                }

                Image {
                    objectName: "emblem"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.horizontalCenterOffset: 12
                    width: 100
                    height: 100
                    source: "qrc:/Resources/images/shield.png"
                    sourceSize: Qt.size(200, 200)
                    opacity: 0.8
                }

                Text {
                    objectName: "reason"
                    width: parent.width
                    text: root.text
                    font: TKFont.interRegular16
                    color: TKColor.gray1
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }

                CloseButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.strings.closeButtonTitle
                    onClicked: root.reportAlertClicked()
                }
            }
        }
    }

    component CloseButton: TKRoundedButton {
        objectName: "closeButton"
        width: 148
        height: 40
        buttonState: TKRoundedButton.State.Normal
        textFont: TKFont.interMedium14
        foregroundColor: TKColor.gray1
        backgroundColor: "transparent"
        stroke: 1
        cornerRadius: 25
        strokeColor: TKColor.gray4
        focusPolicy: Qt.NoFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
    }

    // A practically invisible one-point button before the Close button; as hidden from screen
    // readers as it is from the eye.
    component HiddenButton: T.Button {
        objectName: "hiddenButton"
        Accessible.ignored: true
        width: 1
        height: 1
        padding: 0
        focusPolicy: Qt.NoFocus
        background: null
        contentItem: Rectangle {
            color: Qt.rgba(1, 1, 1, 0.001)
        }
    }
}
