import QtQuick

// One entry of the custom rules list, as its model gives it: a rule's or a word's row with the
// divider under it.
Column {
    required property int index
    required property var row
    required property string ruleId
    required property string ruleName
    width: parent ? parent.width : 0
    spacing: 1
}
