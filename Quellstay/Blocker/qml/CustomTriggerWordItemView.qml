import QtQuick

// The row of a keyword rule: expanded, it offers only the delete button.
CustomRuleRow {
    canEdit: false
}
