pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import QSTToolKit
import Quellstay.Blocker

// The day-and-time sheet: the weekdays, a start and an end time with AM/PM, then "Cancel" and
// "OK". The model checks the entries on OK; its refusals show in the sheet's alert. Return presses
// the focused button, or OK from a field; Escape does what Cancel does. Assistive technology
// knows it as a dialog named by its title.
TKSheet {
    id: sheet
    objectName: "dayTimeSheet"
    required property DayTimePickerModel picker
    required property RuleWizardController controller
    property bool open: false

    title: "Days and time"
    visible: open
    padding: 24
    returnAccepts: true
    background: Rectangle { radius: 28; color: "#EDEFFF" }
    onCancelRequested: sheet.controller.cancelDayTime()
    onAcceptRequested: sheet.controller.acceptDayTime()

    component TimeRow: Column {
        id: time
        property string title
        property string prefix
        spacing: 8
        TKText { text: time.title; font: TKFont.interMedium16; color: TKColor.interventionBlackPurple }
        Row {
            spacing: 8
            TimeField {
                objectName: time.prefix + "Hour"
                label: "Hour"
                accessibleName: time.title + " hour"
                fieldWidth: 96
                value: sheet.picker[time.prefix + "Hour"]
                onEdited: v => sheet.picker[time.prefix + "Hour"] = v
                onStepped: by => sheet.picker[time.prefix + "Hour"]
                                 = sheet.picker.steppedHour(sheet.picker[time.prefix + "Hour"], by)
                // Typed 0 reads 12 (12 AM is midnight).
                onEntryFinished: sheet.picker[time.prefix + "Hour"]
                                 = sheet.picker.enteredHour(sheet.picker[time.prefix + "Hour"])
            }
            // Only parts the fields named "Hour" and "Minute".
            Text {
                text: ":"
                height: 95
                verticalAlignment: Text.AlignVCenter
                font: TKFont.poppinsMedium40
                color: TKColor.gray6
                Accessible.ignored: true
            }
            TimeField {
                objectName: time.prefix + "Minute"
                label: "Minute"
                digits: 2
                accessibleName: time.title + " minute"
                fieldWidth: 96
                value: sheet.picker[time.prefix + "Minute"]
                onEdited: v => sheet.picker[time.prefix + "Minute"] = v
                onStepped: by => sheet.picker[time.prefix + "Minute"]
                                 = sheet.picker.steppedMinute(sheet.picker[time.prefix + "Minute"], by)
            }
            // AM over PM, joined into one switch (their shared edge one line), centred beside the
            // fields and 8 higher.
            Column {
                y: (95 - height) / 2 - 8
                spacing: -1
                Repeater {
                    model: ["AM", "PM"]
                    PeriodButton {
                        id: periodButton
                        required property int index
                        required property string modelData
                        objectName: time.prefix + modelData
                        label: modelData
                        selected: sheet.picker[time.prefix + "IsPM"] === (index === 1)
                        corners: index === 0 ? (periodButton.topLeft | periodButton.topRight)
                                             : (periodButton.bottomLeft | periodButton.bottomRight)
                        onClicked: sheet.picker[time.prefix + "IsPM"] = (index === 1)
                        Accessible.name: time.title + " " + modelData
                    }
                }
            }
        }
    }

    TKText { text: "Days"; font: TKFont.interMedium16; color: TKColor.interventionBlackPurple }
    Row {
        spacing: 10
        Repeater {
            model: 7
            T.CheckBox {
                id: day
                required property int index
                objectName: "day" + index
                width: 36; height: 36
                // Re-read on every change of the picker.
                property bool selected: { sheet.picker.startHour; return sheet.picker.isDaySelected(index) }
                Connections {
                    target: sheet.picker
                    function onChanged() { day.selected = sheet.picker.isDaySelected(day.index) }
                }
                background: Rectangle {
                    radius: 18
                    border.color: TKColor.purple6
                    color: day.selected ? TKColor.purple6 : Qt.rgba(1, 1, 1, 0.001)
                }
                // The letters only repeat the day's name, which the check box is read by.
                contentItem: Text {
                    Accessible.ignored: true
                    text: sheet.picker.dayLabel(day.index)
                    font: TKFont.interMedium16
                    color: day.selected ? TKColor.gray1 : TKColor.purple6
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                // A check box, so that the control itself tells assistive technology its role
                // and checked state; a click toggles it, the picker decides it again.
                checked: day.selected
                onToggled: checked = Qt.binding(() => day.selected)
                // The letters ("T", "TH") are short; the name says the whole day.
                Accessible.role: Accessible.CheckBox
                Accessible.name: sheet.picker.dayName(index)
                Accessible.onPressAction: if (enabled) clicked()
                Accessible.onToggleAction: if (enabled) clicked()
                onClicked: sheet.picker.toggleDay(index)
                TKFocusRing {}
            }
        }
    }
    TimeRow { title: "Start time"; prefix: "start" }
    TimeRow { title: "End time"; prefix: "end" }

    buttons: Row {
        anchors.right: parent.right
        spacing: 16
        SheetButton {
            objectName: "dayTimeCancel"
            text: "Cancel"
            onClicked: sheet.controller.cancelDayTime()
        }
        SheetButton {
            objectName: "dayTimeOk"
            text: "OK"
            onClicked: sheet.controller.acceptDayTime()
        }
    }

    ErrorAlert { objectName: "dayTimeAlert"; presenter: sheet.picker.error }
}
