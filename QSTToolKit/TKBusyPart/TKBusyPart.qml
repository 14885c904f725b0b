import QtQuick
import QSTToolKit

// A part of a page that waits for its work (BusyPart), with the look of the wait drawn over it
// while it does: a veil of the page's ground over its controls, and a spinner in its middle. The
// controls keep their places, and the one with the focus keeps it.
//
//   TKBusyPart {
//       anchors.fill: parent
//       busy: page.controller.isSaving
//       ColumnLayout { ... }
//   }
BusyPart {
    id: part

    // The page's ground, let through in part: what waits shows faded under the spinner.
    property color veilColor: Qt.rgba(1, 1, 1, 0.5)
    property color spinnerColor: TKColor.gray6
    property alias spinnerName: spinner.objectName

    Rectangle {
        objectName: "busyVeil"
        anchors.fill: parent
        // Over whatever the part holds.
        z: 1000
        visible: part.busy
        color: part.veilColor

        MacOSProgressSpinner {
            id: spinner
            anchors.centerIn: parent
            running: part.busy
            color: part.spinnerColor
        }
    }
}
