import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.Main
import Quellstay.SafeWall

// The main window's content (720 x 530): the header with its refresh button, the selected tab
// over the bottom tab bar, the card of a partner's decision, the Safe Wall gate sheet and the
// alert of the Blocker tab's errors. A new instance is made for every showing of the window; the
// view models keep their state.
TKWindowGround {
    id: root

    required property MainTabBarViewModel viewModel
    required property HomeTabViewModel homeTab
    required property BlockerDataSync sync
    required property BlockActionNavigationFlow gateFlow
    required property ErrorAlertPresenter errorAlert
    // The banner over the content, under the header's bar; none: no banner.
    property TKBannerPresenter banner: null
    // The warnings that stay above the content until closed; none: no warning.
    property WarningQueue warnings: null
    // What a log-out that waits for the activity reports says; none: it is never said.
    property LogOutWaitNotice logOutWait: null

    // The gate sheet's view models, new for every presentation; without them no sheet is shown.
    property GateSheetModels gateModels: null
    // The gate sheet: a component made over the whole content while the flow presents the sheet.
    property Component gateSheet: gateModels ? safeWallGateSheet : null
    // The "Block & Monitor" tab's page properties; none: a placeholder.
    property var blockTab: ({})
    // The "You" tab's page properties; none: a placeholder.
    property var youTab: ({})
    readonly property Item gateSheetHost: gateSheetSlot

    width: 720
    height: 530
    clip: true
    color: TKColor.gray1
    Accessible.role: Accessible.Pane
    Accessible.name: "Quellstay"

    TKWindowHeader {
        id: header
        anchors.fill: parent
        color: TKColor.purple6
        displayLogo: true
        background: TKColor.gray1
        mode: TKWindowHeader.Mode.Embed
        showRefreshButton: true
        onRefreshClicked: root.viewModel.refresh()

        Item {
            anchors.fill: parent

            // A warning that the person must act on: above the content, until they close it.
            Rectangle {
                id: warningBar
                objectName: "mainWarning"
                readonly property bool shown: root.warnings !== null && root.warnings.isShown
                visible: shown
                z: 2
                width: parent.width
                height: shown ? warningRow.implicitHeight + 16 : 0
                color: shown ? root.warnings.backgroundColor : "transparent"
                Accessible.role: Accessible.AlertMessage
                Accessible.name: shown ? root.warnings.text : ""

                RowLayout {
                    id: warningRow
                    x: 16
                    y: 8
                    width: parent.width - 24
                    spacing: 8

                    Text {
                        objectName: "warningText"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: warningBar.shown ? root.warnings.text : ""
                        textFormat: Text.PlainText
                        font: TKFont.interRegular14
                        color: "white"
                        wrapMode: Text.Wrap
                    }

                    T.AbstractButton {
                        objectName: "warningCloseButton"
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        Layout.alignment: Qt.AlignVCenter
                        onClicked: root.warnings.close()
                        Accessible.role: Accessible.Button
                        Accessible.onPressAction: if (enabled) clicked()
                        Accessible.name: qsTr("Close warning")

                        contentItem: Item {
                            IconImage {
                                anchors.centerIn: parent
                                source: TKImage.url("close-icon")
                                sourceSize.width: 20
                                sourceSize.height: 20
                                color: "white"
                            }
                        }

                        TKFocusRing {
                            radius: 8
                            offset: -2
                        }
                    }
                }
            }

            // The banner floats over the tab's content, under the warning: it comes before the
            // content in the order of Tab and of reading.
            TKBanner {
                objectName: "mainBanner"
                anchors.fill: parent
                anchors.topMargin: warningBar.height
                presenter: root.banner
                alignment: Qt.AlignTop

                // The tab's content reaches 10 under the tab bar, behind its rounded corners.
                Item {
                    id: tabArea
                    objectName: "tabArea"
                    width: parent.width
                    height: parent.height - tabBar.height + 10

                    Loader {
                        id: tabLoader
                        objectName: "tabContent"
                        anchors.fill: parent
                        sourceComponent: {
                            switch (root.viewModel.selectedTab) {
                            case 0: return homeTabComponent
                            case 1: return blockTabComponent
                            case 2: return youTabComponent
                            default: return null
                            }
                        }
                    }
                }
            }

            CustomBottomTabBar {
                id: tabBar
                objectName: "tabBar"
                anchors.bottom: parent.bottom
                width: parent.width
                selectedTab: root.viewModel.selectedTab
                onTabSelected: (index) => root.viewModel.selectedTab = index
            }
        }
    }

    Component {
        id: homeTabComponent
        HomeTabView {
            // Made by another file (a stack, loader, sheet or tab bar), these components reach this page's
            // objects by id, which Qt 6.4's qmllint calls unqualified; a bound component cannot be made there.
            // qmllint disable unqualified
            viewModel: root.homeTab
        }
    }

    Component {
        id: blockTabComponent
        Loader {
            objectName: "blockTabLoader"
            Component.onCompleted: {
                if (root.blockTab && root.blockTab.tabViewModel) {
                    setSource("qrc:/Quellstay/Blocker/BlockTabView.qml", root.blockTab)
                } else {
                    setSource("qrc:/Quellstay/Main/TabPlaceholder.qml", { title: "Block & Monitor" })
                }
            }
        }
    }

    // A new You tab at each showing: it starts at its tab bar with "Partner" selected.
    Component {
        id: youTabComponent
        Loader {
            objectName: "youTabLoader"
            Component.onCompleted: {
                if (root.youTab && root.youTab.aboutViewModel) {
                    setSource("qrc:/Quellstay/You/YouTabView.qml", root.youTab)
                } else {
                    setSource("qrc:/Quellstay/Main/TabPlaceholder.qml", { title: "You" })
                }
            }
        }
    }

    Component {
        id: safeWallGateSheet
        BlockActionHostView {
            flow: root.gateFlow
            timerViewModel: root.gateModels.timerViewModel
            partnerApprovalViewModel: root.gateModels.partnerApprovalViewModel
            // qmllint enable unqualified
        }
    }

    // In the home tab's column of cards (the right half, 16 in from its sides), just above the
    // tab bar.
    TKRestrictRequestStatusFloatingView {
        objectName: "decisionCard"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: tabBar.height + 8
        width: parent.width / 2 - 32
        viewModel: root.viewModel
    }

    Item {
        id: gateSheetSlot
        objectName: "gateSheetHost"
        anchors.fill: parent
        visible: root.gateFlow.isPresented

        Loader {
            anchors.fill: parent
            active: root.gateSheet !== null && root.gateFlow.isPresented
            sourceComponent: root.gateSheet
        }
    }

    // A log-out that waits for the activity reports says so over everything else, the gate's
    // sheet included, until it goes on.
    Rectangle {
        id: logOutWaitBar
        objectName: "logOutWait"
        readonly property bool shown: root.logOutWait !== null && root.logOutWait.isShown
        visible: shown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: tabBar.height + 8
        height: logOutWaitText.implicitHeight + 24
        radius: 8
        color: TKColor.purple6
        Accessible.role: Accessible.AlertMessage
        Accessible.name: shown ? root.logOutWait.text : ""

        Text {
            id: logOutWaitText
            objectName: "logOutWaitText"
            x: 16
            y: 12
            width: parent.width - 32
            text: logOutWaitBar.shown ? root.logOutWait.text : ""
            textFormat: Text.PlainText
            font: TKFont.interRegular14
            color: "white"
            wrapMode: Text.Wrap
        }
    }

    ErrorAlert {
        presenter: root.errorAlert
        buttonTitle: "OK"
    }
}
