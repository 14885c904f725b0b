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
            value: durationSheet.picker.hour
            onEdited: v => durationSheet.picker.hour = v
        }
        Text {
            text: ":"
            height: 95
            verticalAlignment: Text.AlignVCenter
            font: TKFont.poppinsMedium40
            color: TKColor.gray6
        }
        TimeField {
            objectName: "minuteField"
            label: "Minute"
            value: durationSheet.picker.minute
            onEdited: v => durationSheet.picker.minute = v
        }
    }
}
