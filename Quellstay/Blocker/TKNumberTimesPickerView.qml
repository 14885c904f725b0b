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
        // Made by another file (a stack, loader, sheet or tab bar), these components reach this page's
        // objects by id, which Qt 6.4's qmllint calls unqualified; a bound component cannot be made there.
        // qmllint disable unqualified
        value: numberOfTimesSheet.picker.value
        onEdited: v => numberOfTimesSheet.picker.value = v
        onStepped: by => numberOfTimesSheet.picker.value = numberOfTimesSheet.picker.stepped(numberOfTimesSheet.picker.value, by)
        // qmllint enable unqualified
    }
}
