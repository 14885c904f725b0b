pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// A sectioned page: a column of tiles (icon over title) on the left and, in the rest of the
// width, the page of the selected tile. The first tile is selected at the start; a click on a
// tile selects it and builds its page anew. The caller learns nothing of the selection, unless it
// gives the bar a `model` of its own that outlives the page: the bar made again on that model
// (its window closed and shown again) starts at the tile that was selected.
//
//   CustomTabBar {
//       titles: [strings.devices, strings.partners]
//       icons: ["devices-icon", "partners-icon"]
//       content: Component {
//           Loader {
//               required property int tabIndex
//               sourceComponent: tabIndex === 0 ? devicesPage : partnersPage
//           }
//       }
//   }
Item {
    id: tabBar

    // The tiles' titles; one tile each.
    property var titles: []
    // The tiles' image names (TKImage), in the same order; entries beyond the titles are ignored.
    property var icons: []
    // Builds the page of a tile: its root has a `required property int tabIndex`. The page fills
    // the space beside the tiles.
    property Component content

    // The tiles and which one is selected.
    property CustomTabBarModel model: CustomTabBarModel {}
    readonly property int selectedIndex: model.selectedIndex
    property Item page: null

    // The bar's titles and icons are the model's; a kept model keeps them as the bar goes.
    Binding {
        target: tabBar.model
        property: "titles"
        value: tabBar.titles
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: tabBar.model
        property: "icons"
        value: tabBar.icons
        restoreMode: Binding.RestoreNone
    }
    Connections {
        target: tabBar.model
        function onSelectedIndexChanged() { tabBar.buildPage() }
    }

    onContentChanged: buildPage()
    Component.onCompleted: buildPage()

    function buildPage() {
        if (page) {
            page.destroy()
            page = null
        }
        if (!content) {
            return
        }
        page = content.createObject(pageArea, { tabIndex: tabBar.model.selectedIndex })
        if (page) {
            page.width = Qt.binding(() => pageArea.width)
            page.height = Qt.binding(() => pageArea.height)
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Column {
            objectName: "tileColumn"
            spacing: 8
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignTop | Qt.AlignLeft

            Repeater {
                model: tabBar.model

                delegate: T.AbstractButton {
                    id: tile
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    objectName: "tile" + index

                    required property int index
                    required property string title
                    required property string iconName
                    required property bool selected

                    // gray5 rather than gray4: readable on the unselected tile's lightGray2.
                    readonly property color tint: selected ? TKColor.purple6 : TKColor.gray6

                    width: 157
                    height: 88
                    onClicked: tabBar.model.select(index)
                    Accessible.role: Accessible.PageTab
                    Accessible.onPressAction: if (enabled) clicked()
                    Accessible.name: title
                    Accessible.selectable: true
                    Accessible.selected: selected

                    background: Rectangle {
                        objectName: "tileBackground"
                        radius: 12
                        color: tile.selected ? TKColor.backgroundLight : TKColor.lightGray2
                    }

                    // The selected tile's border fades from the top-leading corner to nothing at
                    // the bottom-trailing one.
                    Canvas {
                        objectName: "tileBorder"
                        anchors.fill: parent
                        visible: tile.selected
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            const shade = TKColor.lightGray
                            const gradient = ctx.createLinearGradient(0, 0, width, height)
                            gradient.addColorStop(0, Qt.rgba(shade.r, shade.g, shade.b, 1))
                            gradient.addColorStop(1, Qt.rgba(shade.r, shade.g, shade.b, 0))
                            ctx.strokeStyle = gradient
                            ctx.lineWidth = 2
                            ctx.beginPath()
                            ctx.roundedRect(1, 1, width - 2, height - 2, 11, 11)
                            ctx.stroke()
                        }
                    }

                    contentItem: Item {
                        Column {
                            anchors.centerIn: parent
                            spacing: 8

                            IconImage {
                                objectName: "tileIcon"
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 24
                                height: 24
                                sourceSize.width: 24
                                sourceSize.height: 24
                                source: tile.iconName !== "" ? TKImage.url(tile.iconName) : ""
                                color: tile.tint
                            }

                            Text {
                                objectName: "tileTitle"
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tile.title
                                font: TKFont.interMedium14
                                color: tile.tint
                            }
                        }
                    }

                    TKFocusRing {
                        radius: 12
                    }
                }
            }
        }

        Item {
            id: pageArea
            objectName: "tabPageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
