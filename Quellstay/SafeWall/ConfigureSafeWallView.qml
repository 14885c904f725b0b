import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import QtQuick.Templates as T
import QSTToolKit
import Quellstay.SafeWall

// The Safe Wall settings page: partner approval ("Fortress Mode", offered while the user has a
// partner) or a wait ("Guarded Mode") of a chosen length, saved with "Save". Whether a save goes
// out at once or through the gate is the model's business. "Save" sits at the bottom, never over
// the options: where the page is too short for both (while the banner takes room above them),
// the page scrolls, with a scroll bar beside it. The control that has the keyboard's focus, or
// was pressed last, is kept in view: when the banner comes in over a pressed "Save", the page
// scrolls to keep "Save" whole on screen.
Item {
    id: page

    required property ConfigureSafeWallViewModel viewModel
    // The control pressed last, kept in view as the page's height changes.
    property Item lastPressed: null

    implicitWidth: 560
    implicitHeight: 420

    // Each time the page appears it shows the stored settings again.
    Component.onCompleted: page.viewModel.reload()
    onVisibleChanged: {
        if (visible) {
            page.viewModel.reload()
        }
    }

    TKBanner {
        objectName: "settingsBanner"
        anchors.fill: parent
        presenter: page.viewModel.banner
        alignment: Qt.AlignTop
        makesRoom: true

        // While "Save" saves, the options and "Save" wait under the spinner; "Save" keeps the
        // focus it had.
        TKBusyPart {
            anchors.fill: parent
            busy: page.viewModel.isLoading
            spinnerName: "settingsSpinner"

            Flickable {
                id: scroller
                objectName: "settingsScroller"
                anchors.fill: parent
                clip: true
                contentWidth: width
                // The options, 16 of room, "Save", and its 24 under it.
                contentHeight: Math.max(height, settingsContent.y + settingsContent.height + 16 + saveButton.height
                                        + saveButton.anchors.bottomMargin)
                boundsBehavior: Flickable.StopAtBounds
                Basic.ScrollBar.vertical: Basic.ScrollBar {
                    objectName: "settingsScrollBar"
                    // Only while the content overflows (an "as needed" bar fades in and out with
                    // each scroll).
                    policy: Basic.ScrollBar.AlwaysOn
                    visible: scroller.contentHeight > scroller.height
                    Accessible.name: qsTr("Safe Wall settings")
                }
                // The banner takes room and gives it back: what was in view stays in view.
                onHeightChanged: {
                    reveal.show(page.lastPressed)
                    reveal.show(page.Window.activeFocusItem)
                }

                ColumnLayout {
                    id: settingsContent
                    objectName: "settingsContent"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 24
                    spacing: 8

                    OptionRow {
                        objectName: "fortressRow"
                        visible: page.viewModel.hasPartners
                        icon: "shake-icon"
                        title: "Fortress Mode"
                        subtitle: "Approval from partner"
                        isSelected: page.viewModel.isFortressSelected
                        onClicked: page.viewModel.isFortressSelected = true
                        Layout.fillWidth: true
                    }

                    Rectangle {
                        objectName: "fortressDivider"
                        visible: page.viewModel.hasPartners
                        color: TKColor.gray3
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                    }

                    OptionRow {
                        objectName: "guardedRow"
                        icon: "clock-icon"
                        title: "Guarded Mode"
                        subtitle: "Make me wait"
                        isSelected: !page.viewModel.isFortressSelected
                        onClicked: page.viewModel.isFortressSelected = false
                        Layout.fillWidth: true
                    }

                    BorderedTextField {
                        id: timeField
                        objectName: "timeField"
                        visible: !page.viewModel.isFortressSelected
                        type: BorderedTextField.Type.Button
                        text: page.viewModel.selectedTimeText
                        textPlaceholder: ""
                        header: "Time"
                        textFont: TKFont.interRegular16
                        textColor: TKColor.purple6
                        headerFont: TKFont.nsInterMedium12
                        headerColor: TKColor.purple6
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 4
                        onClicked: waitTimes.visible ? waitTimes.close() : waitTimes.open()

                        WaitTimeSelectionPopup {
                            id: waitTimes
                            objectName: "waitTimeList"
                            // Opened from the keyboard, the list takes the focus; its first entry is a Tab away.
                            focus: true
                            y: timeField.height
                            width: timeField.width
                            // Under the field, unless it would cover "Save" there: then over it, clear
                            // of the caption set into the field's top edge, where the window has room
                            // for it there (at a large scale the field may lie near the window's top).
                            onAboutToShow: {
                                const beforeSave = saveButton.mapToItem(timeField, 0, 0).y - timeField.height - 8
                                const over = -implicitHeight - timeField.captionOverhang - 2
                                const roomOver = timeField.mapToItem(null, 0, over).y
                                const roomUnder = (page.Window.height ?? 0)
                                                  - timeField.mapToItem(null, 0, timeField.height + implicitHeight).y
                                y = beforeSave >= implicitHeight || (roomOver < 0 && roomUnder >= 0)
                                    ? timeField.height : over
                            }
                            model: page.viewModel.waitTimes
                            onSuggestionSelected: row => page.viewModel.chooseWaitTime(row)
                            // The focus goes back to the field as the list closes, drawn when the list
                            // was used by keys.
                            property bool usedByKeys: false
                            onOpened: {
                                usedByKeys = false
                                chosenByKeys = false
                            }
                            onAboutToHide: {
                                const focused = page.Window.activeFocusItem as T.Control
                                usedByKeys = chosenByKeys || (focused !== null && focused.visualFocus)
                            }
                            onClosed: timeField.takeFocus(usedByKeys ? Qt.TabFocusReason : Qt.OtherFocusReason)
                        }
                    }
                }

                TKRoundedButton {
                    id: saveButton
                    objectName: "saveButton"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    // In line with the options' trailing edge (the content's 24 and the rows' 16).
                    anchors.rightMargin: 40
                    anchors.bottomMargin: 24
                    width: 120
                    height: 40
                    stroke: 2
                    cornerRadius: 25
                    text: "Save"
                    foregroundColor: TKColor.purple6
                    backgroundColor: TKColor.backgroundMedium
                    strokeColor: TKColor.purple6
                    textFont: TKFont.interMedium16Alt
                    onPressed: page.lastPressed = saveButton
                    onClicked: page.viewModel.saveSelection()
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                }
            }

            // A control that Tab comes to scrolls into view, with the room under "Save".
            TKRevealFocus {
                id: reveal
                flickable: scroller
                bottomMargin: saveButton.anchors.bottomMargin
            }
        }
    }

    ErrorAlert {
        objectName: "settingsAlert"
        presenter: page.viewModel.errorAlert
        buttonTitle: "OK"
    }
}
