pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// The main window's tab bar: "Home", "Block & Monitor" and "You", evenly spread on a white bar
// with rounded top corners and a soft shadow above. A tab shows its selected icon on a pill while
// selected; an index outside the tabs selects none. Left and Right on a tab take the focus to the
// tab beside it and pick it; at either end they do nothing.
Item {
    id: bar

    property int selectedTab: 0
    // A tab was picked.
    signal tabSelected(int index)

    readonly property var tabs: [
        { title: qsTr("Home"), icon: "home-icon", selectedIcon: "home-icon-selected" },
        { title: "Block & Monitor", icon: "guard-icon", selectedIcon: "guard-icon-selected" },
        { title: qsTr("You"), icon: "you-icon", selectedIcon: "you-icon-selected" }
    ]

    // Gives the tab `step` places on from tab `from` the focus, as the arrows do, and picks it.
    function arrow(from: int, step: int) {
        const next = tabRow.tabItems[from + step]
        if (!next)
            return
        next.forceActiveFocus(Qt.TabFocusReason)
        bar.tabSelected(from + step)
    }

    implicitHeight: 12 + 32 + 4 + 16 + 8
    height: implicitHeight

    // The shadow: the bar's shape, 3 up, in "#7F93BD" at 20 %, softened by a second, wider pass.
    Rectangle {
        x: -2
        y: -5
        width: parent.width + 4
        height: parent.height + 12
        radius: 14
        color: TKColor.named("#7F93BD")
        opacity: 0.08
    }
    Rectangle {
        y: -3
        width: parent.width
        height: parent.height + 12
        radius: 12
        color: TKColor.named("#7F93BD")
        opacity: 0.2
    }

    Rectangle {
        objectName: "tabBarBackground"
        width: parent.width
        height: parent.height + 12
        radius: 12
        color: "white"
    }

    // One tab: the icon on its 64 x 32 area (with the pill while selected) over the title.
    component BottomTab: T.AbstractButton {
        id: tab
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Keys.onLeftPressed: bar.arrow(index, -1)
        Keys.onRightPressed: bar.arrow(index, 1)
        required property int index
        readonly property var tabData: bar.tabs[index]
        readonly property bool selected: bar.selectedTab === index
        readonly property color tint: selected ? TKColor.purple6 : TKColor.gray5
        objectName: "tab" + index
        implicitWidth: Math.max(64, implicitContentWidth)
        implicitHeight: implicitContentHeight
        onClicked: bar.tabSelected(index)
        Accessible.role: Accessible.PageTab
        Accessible.onPressAction: if (enabled) clicked()
        Accessible.name: tabData.title
        Accessible.selectable: true
        Accessible.selected: selected

        contentItem: Column {
            spacing: 4

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 32

                Rectangle {
                    objectName: "selectionPill"
                    anchors.fill: parent
                    visible: tab.selected
                    radius: 16
                    color: TKColor.backgroundMedium
                }

                IconImage {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    sourceSize.width: 24
                    sourceSize.height: 24
                    source: TKImage.url(tab.selected ? tab.tabData.selectedIcon : tab.tabData.icon)
                    color: tab.tint
                }
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tab.tabData.title
                font: TKFont.interMedium12
                color: tab.tint
            }
        }

        TKFocusRing {
            radius: 8
        }
    }

    // Spacer, tab, spacer, tab, spacer, tab, spacer: the spacers share the rest of the width.
    RowLayout {
        id: tabRow
        readonly property list<Item> tabItems: [tab0, tab1, tab2]
        anchors.fill: parent
        anchors.topMargin: 12
        anchors.bottomMargin: 8
        spacing: 0

        Item { Layout.fillWidth: true }
        BottomTab { id: tab0; index: 0 }
        Item { Layout.fillWidth: true }
        BottomTab { id: tab1; index: 1 }
        Item { Layout.fillWidth: true }
        BottomTab { id: tab2; index: 2 }
        Item { Layout.fillWidth: true }
    }
}
