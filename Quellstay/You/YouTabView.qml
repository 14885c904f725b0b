import QtQuick
import QtQuick.Templates as T
import QSTToolKit
import Quellstay.SafeWall
import Quellstay.You

// The "You" tab: its own stack of pages. At the bottom the tab bar of three tiles (the partners,
// the Safe Wall settings and the About menu); above it the pages the About menu pushes (device
// management, data use), each under a header whose back arrow removes that page only. A new tab,
// with a new stack, is made at each showing; the selection of the tab bar is the bar's own.
//
// The keyboard's focus follows the pages: a page pushed by keys takes it on its first control
// (its back arrow), one pushed by a click holds it itself, and the control that pushed it has it
// back when the page is left; it is drawn when the keyboard was in use. The keys that no control of a page takes scroll its text (Up, Down,
// Page Up, Page Down, Home, End). No page reaches under the main window's tab bar, which covers
// the last 10 of the tab.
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
        // Once the pages have changed.
        onDepthChanged: focusPlacer.restart()
    }

    Timer {
        id: focusPlacer
        interval: 0
        onTriggered: root.placeFocus()
    }

    // The control that last had the focus on the tab bar's pages (the menu row that pushed a
    // page), and whether the keyboard was in use at the last focus of a control.
    property Item focusBeforePages: null
    property bool focusedByKeys: false

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const control = root.Window.activeFocusItem as T.Control
            if (!control) {
                return
            }
            root.focusedByKeys = control.visualFocus
            if (flow.depth === 0 && root.liesWithin(tabBar, control)) {
                root.focusBeforePages = control
            }
        }
    }

    function liesWithin(outer, item) {
        for (let above = item; above; above = above.parent) {
            if (above === outer) {
                return true
            }
        }
        return false
    }

    // After a push by keys the page's first control takes the focus, drawn; after a click the
    // page itself holds it (its keys scroll it), so that Tab then draws it on the first control.
    // After the last page is left, the control that pushed it has it back.
    function placeFocus() {
        if (flow.depth > 0) {
            const page = destination.item
            const first = page ? page.nextItemInFocusChain(true) : null
            if (root.focusedByKeys && first && root.liesWithin(page, first)) {
                first.forceActiveFocus(Qt.TabFocusReason)
            } else if (page) {
                page.forceActiveFocus(Qt.OtherFocusReason)
            }
        } else if (root.focusBeforePages && root.focusBeforePages.visible) {
            root.focusBeforePages.forceActiveFocus(root.focusedByKeys ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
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
        // Clear of the main window's tab bar and its shadow, as the tab bar's pages are.
        anchors.bottomMargin: 16
        active: flow.depth > 0
        sourceComponent: TKNavigationHeader {
            objectName: "youTabHeader"
            title: flow.currentTitle
            onBackClicked: flow.removeLast()
            // Whatever control has the focus, the keys it leaves scroll the page's text.
            Keys.onPressed: event => {
                event.accepted = (pageLoader.item as DataUseView)?.scrollByKey(event.key) ?? false
            }

            Loader {
                id: pageLoader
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
