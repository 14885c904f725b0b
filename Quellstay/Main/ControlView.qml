import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.Main

// One control card: the header band (icon, title, status word, chevron) toggles the card; the
// open card adds the description and the controls of the status (the switch, which stops or plays,
// with play beside it while paused; "Retry", or the way back to a protection that is stopped; none
// while it loads).
Item {
    id: control

    required property ControlViewModel card

    implicitHeight: column.implicitHeight
    height: implicitHeight
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "white"
    }

    Column {
        id: column
        width: parent.width

        T.AbstractButton {
            id: header
            objectName: "cardHeader"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            width: parent.width
            implicitHeight: 56
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            bottomPadding: 8
            onClicked: control.card.toggleExpanded()
            Accessible.role: Accessible.Button
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: control.card.title + ", " + control.card.statusWord
                             + (control.card.isExpanded ? qsTr(", collapse") : qsTr(", expand"))

            background: Rectangle {
                objectName: "cardBand"
                radius: 10
                color: TKColor.named(control.card.bandColor)
                // Square lower corners while the body hangs below.
                Rectangle {
                    visible: control.card.isExpanded
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 10
                    color: parent.color
                }
            }

            contentItem: RowLayout {
                spacing: 16

                Item {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    Image {
                        objectName: "cardIcon"
                        anchors.centerIn: parent
                        sourceSize.width: 24
                        sourceSize.height: 24
                        source: TKImage.url(control.card.iconName)
                    }
                }

                Text {
                    objectName: "cardTitle"
                    text: control.card.title
                    font: TKFont.interMedium16
                    color: TKColor.purple6
                }

                Item { Layout.fillWidth: true }

                Text {
                    objectName: "cardStatusWord"
                    text: control.card.statusWord
                    font: TKFont.interMedium12
                    // A darker shade of the status's colour: green6 and orange5 themselves read at
                    // under 4.5:1 on their pale bands.
                    color: Qt.darker(TKColor.named(control.card.statusColor), 1.6)
                }

                Item {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    IconImage {
                        objectName: "cardChevron"
                        anchors.centerIn: parent
                        sourceSize.width: 16
                        sourceSize.height: 16
                        source: TKImage.url(control.card.isExpanded ? "chevron.up" : "chevron.down")
                        color: TKColor.purple6
                    }
                }
            }

            // Inside the band: the card clips what lies outside its edges.
            TKFocusRing {
                radius: 10
                offset: -3
            }
        }

        RowLayout {
            objectName: "cardBody"
            visible: control.card.isExpanded
            width: parent.width
            spacing: 8

            TKText {
                objectName: "cardDescription"
                text: control.card.descriptionText
                font: TKFont.interRegular12
                color: TKColor.gray5
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.topMargin: 16
                Layout.bottomMargin: 16
            }

            // Turns a paused part on again, beside its switch.
            T.AbstractButton {
                objectName: "playButton"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                visible: control.card.showsPlay && control.card.showsStop
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                onClicked: control.card.play()
                Accessible.role: Accessible.Button
                Accessible.onPressAction: if (enabled) clicked()
                Accessible.name: qsTr("Turn on %1").arg(control.card.title)
                contentItem: Image {
                    sourceSize.width: 40
                    sourceSize.height: 40
                    source: TKImage.url("play-icon")
                }

                TKFocusRing {
                    // Round, like the icon it surrounds.
                    radius: 20
                }
            }

            // The part's switch: it turns the part on while it is off, and off while it runs or
            // is paused; one control, which keeps the focus as the part changes. While the part
            // is being turned on it waits under a spinner.
            TKBusyPart {
                objectName: "switchPart"
                visible: control.card.showsPlay || control.card.showsStop
                busy: control.card.isBusy
                veilColor: "white"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40

                T.AbstractButton {
                    id: switchButton
                    objectName: "switchButton"
                    readonly property bool turnsOn: !control.card.showsStop
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    anchors.fill: parent
                    onClicked: switchButton.turnsOn ? control.card.play() : control.card.stop()
                    Accessible.role: Accessible.Button
                    Accessible.onPressAction: if (enabled) clicked()
                    Accessible.name: (switchButton.turnsOn ? qsTr("Turn on %1") : qsTr("Turn off %1"))
                                     .arg(control.card.title)
                    contentItem: Image {
                        sourceSize.width: 40
                        sourceSize.height: 40
                        source: TKImage.url(switchButton.turnsOn ? "play-icon" : "stop-icon")
                    }

                    TKFocusRing {
                        // Round, like the icon it surrounds.
                        radius: 20
                    }
                }
            }

            TKRoundedButton {
                objectName: "retryButton"
                visible: control.card.showsRetry
                text: control.card.retryTitle
                textFont: TKFont.interMedium12
                foregroundColor: TKColor.purple6
                backgroundColor: "transparent"
                strokeColor: TKColor.purple6
                stroke: 1
                cornerRadius: 25
                // As wide as its words (the button's own width follows its width): "Retry" stays
                // well under 100, the way back needs a little more.
                Layout.preferredWidth: Math.ceil(retryWords.advanceWidth) + leftPadding + rightPadding + 2
                Layout.maximumWidth: 150
                Layout.preferredHeight: 36
                onClicked: control.card.retry()
                Accessible.role: Accessible.Button
                Accessible.name: text
            }

            TextMetrics {
                id: retryWords
                font: TKFont.interMedium12
                text: control.card.retryTitle
            }

            Item { Layout.preferredWidth: 8 }
        }

        // A change of this part waiting at the Safe Wall: pressed, it opens the wait's countdown.
        T.AbstractButton {
            id: pendingChange
            objectName: "pendingChangeButton"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            visible: control.card.pendingChangeText.length > 0
            width: parent.width
            implicitHeight: visible ? 32 : 0
            leftPadding: 16
            rightPadding: 16
            bottomPadding: 8
            onClicked: control.card.openPendingChange()
            Accessible.role: Accessible.Button
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: control.card.pendingChangeText
            contentItem: Text {
                objectName: "pendingChangeText"
                text: control.card.pendingChangeText
                font: TKFont.interMedium12
                color: TKColor.purple6
                verticalAlignment: Text.AlignVCenter
            }

            TKFocusRing {
                radius: 6
            }
        }
    }

    Rectangle {
        objectName: "cardOutline"
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: TKColor.gray3
    }
}
