import QtQuick
import QtQuick.Controls
import QSTToolKit
import Quellstay.Blocker.Models

// The day-and-time sheet: the weekdays, a start and an end time with AM/PM, then "Cancel" and
// "OK". The model checks the entries on OK; its refusals show in the sheet's alert.
Popup {
    id: sheet
    objectName: "dayTimeSheet"
    required property DayTimePickerModel picker
    required property RuleWizardController controller
    property bool open: false

    visible: open
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    padding: 24
    background: Rectangle { radius: 28; color: "#EDEFFF" }

    component TimeRow: Column {
        id: time
        property string title
        property string prefix
        spacing: 6
        Text { text: time.title; font: TKFont.interMedium16; color: TKColor.purple6 }
        Row {
            spacing: 12
            SpinBox {
                objectName: time.prefix + "Hour"
                from: -99; to: 99; editable: true
                value: sheet.picker[time.prefix + "Hour"]
                onValueModified: sheet.picker[time.prefix + "Hour"] = value
                Accessible.name: time.title + " hour"
            }
            Text { text: ":"; font: TKFont.interMedium16; anchors.verticalCenter: parent.verticalCenter }
            SpinBox {
                objectName: time.prefix + "Minute"
                from: -99; to: 99; editable: true
                value: sheet.picker[time.prefix + "Minute"]
                onValueModified: sheet.picker[time.prefix + "Minute"] = value
                Accessible.name: time.title + " minute"
            }
            Column {
                Repeater {
                    model: ["AM", "PM"]
                    Button {
                        text: modelData
                        checkable: true
                        checked: sheet.picker[time.prefix + "IsPM"] === (index === 1)
                        onClicked: sheet.picker[time.prefix + "IsPM"] = (index === 1)
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: time.title + " " + modelData
                    }
                }
            }
        }
    }

    contentItem: Column {
        spacing: 20
        Text { text: "Days"; font: TKFont.interMedium16; color: TKColor.purple6 }
        Row {
            spacing: 10
            Repeater {
                model: 7
                AbstractButton {
                    id: day
                    objectName: "day" + index
                    width: 36; height: 36
                    // Re-read on every change of the picker.
                    property bool selected: { sheet.picker.startHour; return sheet.picker.isDaySelected(index) }
                    Connections {
                        target: sheet.picker
                        function onChanged() { day.selected = sheet.picker.isDaySelected(index) }
                    }
                    background: Rectangle {
                        radius: 18
                        border.color: TKColor.purple6
                        color: day.selected ? TKColor.purple6 : Qt.rgba(1, 1, 1, 0.001)
                    }
                    contentItem: Text {
                        text: sheet.picker.dayLabel(index)
                        font: TKFont.interMedium16
                        color: day.selected ? TKColor.gray1 : TKColor.purple6
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: sheet.picker.dayLabel(index)
                    onClicked: sheet.picker.toggleDay(index)
                }
            }
        }
        TimeRow { title: "Start time"; prefix: "start" }
        TimeRow { title: "End time"; prefix: "end" }
        Row {
            anchors.right: parent.right
            spacing: 16
            Button {
                text: "Cancel"; flat: true
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: sheet.controller.cancelDayTime()
            }
            Button {
                objectName: "dayTimeOk"
                text: "OK"; flat: true
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: sheet.controller.acceptDayTime()
            }
        }
    }
    ErrorAlert { presenter: sheet.picker.error }
}
