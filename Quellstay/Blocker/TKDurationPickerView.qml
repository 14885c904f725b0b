import QtQuick
import QSTToolKit

// The duration sheet: hours and minutes. The picker model turns every edit into the total in
// minutes; "OK" and "Cancel" go to the model, which closes the sheet.
LimitSheet {
    id: durationSheet
    title: "Select Duration"
    content: Row {
        spacing: 8
        TimeField {
            objectName: "hourField"
            label: "Hour"
            // Made by another file (a stack, loader, sheet or tab bar), these components reach this page's
            // objects by id, which Qt 6.4's qmllint calls unqualified; a bound component cannot be made there.
            // qmllint disable unqualified
            value: durationSheet.picker.hour
            onEdited: v => durationSheet.picker.hour = v
            onStepped: by => durationSheet.picker.hour = durationSheet.picker.steppedHour(durationSheet.picker.hour, by)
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
            objectName: "minuteField"
            label: "Minute"
            digits: 2
            value: durationSheet.picker.minute
            onEdited: v => durationSheet.picker.minute = v
            onStepped: by => durationSheet.picker.minute
                             = durationSheet.picker.steppedMinute(durationSheet.picker.minute, by)
            // qmllint enable unqualified
        }
    }
}
