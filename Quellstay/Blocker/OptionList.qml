import QtQuick
import QtQuick.Layouts

// A column of option rows (OptionRow), one under the other, without room between them; Up and
// Down move from row to row and choose, as the rows themselves do.
ColumnLayout {
    spacing: 0
}
