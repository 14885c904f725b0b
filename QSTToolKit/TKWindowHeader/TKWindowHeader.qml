import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// The title bar of the application's borderless windows, around a screen's content: the logo, an
// optional refresh button, and the minimise and close buttons, which act on the key window. A
// drag of the bar's background moves the window.
//
// Embed stacks the bar (and its divider) above the content; Overlay lays it over the top edge
// of the content, which keeps its full size.
//
//   TKWindowHeader {
//       anchors.fill: parent
//       mode: TKWindowHeader.Mode.Embed
//       showRefreshButton: true
//       onRefreshClicked: viewModel.syncAllBlockerData()
//       MainTabBarView { anchors.fill: parent }
//   }
Item {
    id: header

    enum Mode { Embed, Overlay }

    // The colour of the minimise and close symbols.
    property color color: TKColor.purple6
    // Shows the logo, and the divider under the bar.
    property bool displayLogo: true
    property color background: TKColor.gray1
    property int mode: TKWindowHeader.Mode.Embed
    property bool showRefreshButton: false
    // What the buttons and the drag act on: the application's windows unless replaced.
    property WindowHeaderActions actions: WindowHeaderActions { }

    // The refresh button was clicked.
    signal refreshClicked()
    // The close button has closed the key window.
    signal closed()

    default property alias content: contentArea.data

    readonly property bool isOverlay: mode === TKWindowHeader.Mode.Overlay

    Connections {
        target: header.actions
        function onClosed() { header.closed() }
    }

    Column {
        id: barStack
        objectName: "windowHeaderBarStack"
        // The window's controls, not the page's: a new window gives the focus to the page's
        // first control, not to these (TKWindow).
        readonly property bool holdsWindowControls: true
        width: header.width
        z: 1

        Rectangle {
            id: bar
            objectName: "windowHeaderBar"
            width: parent.width
            height: 40
            color: header.background

            // A drag of the bar moves the window; a press alone, however short, moves nothing.
            WindowDragArea {
                objectName: "windowDragArea"
                anchors.fill: parent
                actions: header.actions
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12

                Image {
                    objectName: "headerLogo"
                    visible: header.displayLogo
                    source: TKImage.url("HeaderLogo")
                    Layout.alignment: Qt.AlignVCenter
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Quellstay"
                }

                Item {
                    Layout.fillWidth: true
                }

                T.AbstractButton {
                    objectName: "refreshButton"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    visible: header.showRefreshButton
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: header.refreshClicked()
                    Accessible.role: Accessible.Button
                    Accessible.onPressAction: if (enabled) clicked()
                    Accessible.name: qsTr("Refresh")

                    contentItem: IconImage {
                        source: TKImage.url("refresh-icon")
                        sourceSize.width: 24
                        sourceSize.height: 24
                        fillMode: Image.PreserveAspectFit
                        color: TKColor.gray5
                    }

                    TKFocusRing {
                        radius: 4
                    }
                }

                T.AbstractButton {
                    objectName: "minimizeButton"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: header.actions.minimize()
                    Accessible.role: Accessible.Button
                    Accessible.onPressAction: if (enabled) clicked()
                    Accessible.name: qsTr("Minimize")

                    contentItem: Item {
                        IconImage {
                            anchors.centerIn: parent
                            source: TKImage.url("minus")
                            // Drawn at the screen's scale: a scaled-up drawing blurs the strokes.
                            width: 16
                            height: 16
                            sourceSize.width: 16 * Screen.devicePixelRatio
                            sourceSize.height: 16 * Screen.devicePixelRatio
                            color: header.color
                        }
                    }

                    TKFocusRing {
                        radius: 6
                    }
                }

                T.AbstractButton {
                    objectName: "closeButton"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: header.actions.close()
                    Accessible.role: Accessible.Button
                    Accessible.onPressAction: if (enabled) clicked()
                    // Not "Close": sheets and dialogs inside the window have a close of their own.
                    Accessible.name: qsTr("Close window")

                    contentItem: Item {
                        IconImage {
                            anchors.centerIn: parent
                            source: TKImage.url("xmark")
                            // Drawn at the screen's scale: a scaled-up drawing blurs the strokes.
                            width: 16
                            height: 16
                            sourceSize.width: 16 * Screen.devicePixelRatio
                            sourceSize.height: 16 * Screen.devicePixelRatio
                            color: header.color
                        }
                    }

                    TKFocusRing {
                        radius: 6
                    }
                }
            }
        }

        Rectangle {
            objectName: "windowHeaderDivider"
            visible: header.displayLogo
            width: parent.width
            height: 1
            color: TKColor.lightGray2
        }
    }

    // After the bar, which is read (and walked by Tab) first; the bar lies above it all the same.
    Item {
        id: contentArea
        objectName: "windowHeaderContent"
        y: header.isOverlay ? 0 : barStack.height
        width: header.width
        height: header.height - y
    }
}
