pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QSTToolKit
import Quellstay.You

// The device management page: the summary of active devices against the limit, then one row per
// device with its delete button (which hands the deletion to the Safe Wall gate). The devices
// load again each time the page appears; a spinner lies over the page while they load.
Item {
    id: page
    objectName: "manageDevicesView"

    required property ManageDevicesViewModel viewModel

    Accessible.role: Accessible.Pane
    Accessible.name: page.viewModel.strings.title

    Component.onCompleted: page.viewModel.pageDidAppear()

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        ActiveDevicesView {
            objectName: "activeDevicesSummary"
            Layout.fillWidth: true
            viewModel: page.viewModel
        }

        ListView {
            id: deviceList
            objectName: "deviceList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.viewModel.devices
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: page.viewModel.strings.title

            delegate: ActiveDeviceListItem {
                required property int index
                width: ListView.view.width
                onDeleteClicked: page.viewModel.deleteDeviceAt(index)
            }
        }
        // A row that Tab comes to scrolls into view.
        TKRevealFocus {
            flickable: deviceList
        }
    }

    MacOSProgressSpinner {
        objectName: "devicesSpinner"
        anchors.centerIn: content
        scale: 2
        visible: page.viewModel.isLoading
        running: visible
        color: TKColor.gray3
    }
}
