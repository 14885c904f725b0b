import QtQuick

// The row of a custom app or website rule, with its edit and delete buttons when expanded.
CustomRuleRow {
    canEdit: true
}
