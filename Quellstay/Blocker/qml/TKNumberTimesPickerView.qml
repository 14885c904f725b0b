import QtQuick

// The number-of-times sheet: how often within 24 hours. The picker model refuses a value below 1
// on "OK" and shows why in the sheet's alert.
LimitSheet {
    id: numberOfTimesSheet
    title: "Select No of times"
    content: TimeField {
        objectName: "timesField"
        label: "within 24 hours"
        accessibleName: "Number of times"
        fieldWidth: 280
        fieldHeight: 72
        value: numberOfTimesSheet.picker.value
        onEdited: v => numberOfTimesSheet.picker.value = v
    }
}
