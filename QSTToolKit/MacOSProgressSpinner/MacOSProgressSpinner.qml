import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Basic.impl
import QSTToolKit

// The loading indicator: the standard spinning indicator, at its standard size, drawn in `color`
// and centred in the space it is given. It animates itself while running.
T.BusyIndicator {
    id: control

    property color color: TKColor.purple6

    implicitWidth: 32
    implicitHeight: 32
    padding: 0
    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("Loading")

    contentItem: Item {
        // Qt 6.4's QtQuick.Controls.Basic.impl declares no dependency on QtQuick, so qmllint
        // cannot resolve its spinner's base type (Item) and reads none of its properties.
        // qmllint disable
        BusyIndicatorImpl {
            objectName: "spinner"
            anchors.centerIn: parent
            width: 32
            height: 32
            pen: control.color
            fill: control.color
            running: control.running
            visible: control.running
        }
        // qmllint enable
    }
}
