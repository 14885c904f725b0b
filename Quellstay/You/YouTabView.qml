import QtQuick
import QSTToolKit
import Quellstay.SafeWall
import Quellstay.You

// The "You" tab: its own stack of pages. At the bottom the tab bar of three tiles (the partners,
// the Safe Wall settings and the About menu); above it the pages the About menu pushes (device
// management, data use), each under a header whose back arrow removes that page only. A new tab,
// with a new stack, is made at each showing; the selection of the tab bar is the bar's own.
Rectangle {
    id: root
    objectName: "youTabView"

    required property ConfigureSafeWallViewModel safeWallViewModel
    required property AboutViewModel aboutViewModel
    required property ManageDevicesViewModel manageDevicesViewModel
    required property PartnersListViewModel partnersViewModel
    readonly property YouTabNavigationFlow navigationFlow: flow
    readonly property alias tabBar: tabBar

    color: TKColor.gray1
    implicitWidth: 720
    implicitHeight: 430
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("You")

    YouTabNavigationFlow {
        id: flow
    }

    CustomTabBar {
        id: tabBar
        objectName: "youTabBar"
        anchors.fill: parent
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        visible: flow.depth === 0
        titles: ["Partner", "Safe Wall", "Quellstay"]
        icons: ["partner-icon", "safewall-icon", "about-icon"]
        content: Component {
            Loader {
                required property int tabIndex
                // Any index past the Safe Wall shows the About menu.
                // Made by another file (a stack, loader, sheet or tab bar), these components reach this page's
                // objects by id, which Qt 6.4's qmllint calls unqualified; a bound component cannot be made there.
                // qmllint disable unqualified
                sourceComponent: tabIndex === 0 ? partnersPage : tabIndex === 1 ? safeWallPage : aboutPage
            }
        }
    }

    Component {
        id: partnersPage
        PartnersListView {
            viewModel: root.partnersViewModel
        }
    }

    Component {
        id: safeWallPage
        ConfigureSafeWallView {
            viewModel: root.safeWallViewModel
        }
    }

    Component {
        id: aboutPage
        AboutView {
            viewModel: root.aboutViewModel
            navigationFlow: flow
        }
    }

    // The top page of the stack under its header; none while the tab bar shows.
    Loader {
        id: destination
        objectName: "youTabDestination"
        anchors.fill: parent
        active: flow.depth > 0
        sourceComponent: TKNavigationHeader {
            objectName: "youTabHeader"
            title: flow.currentTitle
            onBackClicked: flow.removeLast()

            Loader {
                anchors.fill: parent
                sourceComponent: flow.currentKind === YouTabDestination.Kind.manageDevices ? manageDevicesPage
                    : flow.currentKind === YouTabDestination.Kind.dataUse ? dataUsePage : null
            }
        }
    }

    Component {
        id: manageDevicesPage
        ManageDevicesView {
            viewModel: root.manageDevicesViewModel
            // qmllint enable unqualified
        }
    }

    Component {
        id: dataUsePage
        DataUseView { }
    }
}
