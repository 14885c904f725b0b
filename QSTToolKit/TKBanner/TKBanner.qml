pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit

// A screen's content with its banner floating over it, placed by `alignment`. The banner shows
// while the presenter holds data; it fades in from the bottom edge and closes itself 5 s after
// it came into view (the time waits while its close button has the keyboard's focus or the
// pointer is on it, and starts again once both left), at once on its close button, or on a tap
// anywhere on it. Every host of a
// banner wraps its page in this one: the banner comes before the page in the order of Tab and in
// the order a screen reader reads, and a control of the page under the banner is no stop of Tab
// while the banner shows.
//
//   TKBanner {
//       anchors.fill: parent
//       presenter: viewModel.banner
//       alignment: Qt.AlignTop
//       ConfigureSafeWallPage { anchors.fill: parent }
//   }
Item {
    id: host

    property TKBannerPresenter presenter: null
    // Qt.AlignTop, Qt.AlignVCenter or Qt.AlignBottom (the banner spans the width).
    property int alignment: Qt.AlignTop
    // A banner at the top that makes room for itself: while it shows, the content lies below it
    // instead of under it, so that no line of the content is cut by its edge.
    property bool makesRoom: false

    default property alias content: contentArea.data

    readonly property bool shown: presenter !== null && presenter.isShown

    // What the banner shows; kept while it fades out after its data is gone.
    property bool shownHasTitle: false
    property string shownTitle
    property string shownDetail
    property color shownColor: "transparent"

    function keepShownData() {
        if (!shown) {
            return
        }
        shownHasTitle = presenter.hasTitle
        shownTitle = presenter.title
        shownDetail = presenter.detail
        shownColor = presenter.backgroundColor
    }

    // The banner is in view while it has data and its screen is shown: a screen that is covered
    // (hidden) or left (destroyed) takes it out of view, which cancels its self-dismissal.
    readonly property bool inView: shown && visible

    onShownChanged: keepShownData()
    onPresenterChanged: keepShownData()
    onInViewChanged: {
        if (inView) {
            presenter.didAppear()
        } else if (presenter) {
            presenter.didDisappear()
        }
    }
    Component.onCompleted: {
        keepShownData()
        if (inView) {
            presenter.didAppear()
        }
    }
    Component.onDestruction: {
        if (inView) {
            presenter.didDisappear()
        }
    }

    Connections {
        target: host.presenter
        function onDataChanged() { host.keepShownData() }
    }

    // The person is reading the banner, or about to close it.
    readonly property bool held: shown && (closeButton.activeFocus || hover.hovered)
    onHeldChanged: {
        if (presenter)
            presenter.setHeld(held)
    }

    // Before the content, so that the banner is read, and reached by Tab, before the page; it is
    // drawn over the content. While it shows, the page's controls under it are passed over by Tab.
    BannerCover {
        id: slot
        objectName: "bannerSlot"
        page: contentArea
        covering: host.shown
        z: 1
        x: 16
        width: host.width - 32
        height: body.height
        y: host.alignment & Qt.AlignBottom ? host.height - height - 16
            : host.alignment & Qt.AlignVCenter ? (host.height - height) / 2
            : 16
        opacity: host.shown ? 1 : 0
        visible: opacity > 0
        // Closed, it only fades away as it slides down over the page: a click there goes to the page.
        enabled: host.shown

        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }

        transform: Translate {
            y: host.shown ? 0 : host.height - slot.y
            Behavior on y { NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
        }

        // A soft shadow all round: black at a third of full strength, fading over 20 points.
        Repeater {
            model: 10
            Rectangle {
                required property int index
                readonly property real spread: 2 * (index + 1)
                x: -spread
                y: -spread
                width: body.width + 2 * spread
                height: body.height + 2 * spread
                radius: 4 + spread
                color: "black"
                opacity: 0.33 / 10 * (1 - index / 10)
            }
        }

        Rectangle {
            id: body
            objectName: "bannerBody"
            width: parent.width
            height: row.implicitHeight + 20
            radius: 4
            color: host.shownColor
            Accessible.role: Accessible.AlertMessage
            Accessible.name: host.shownHasTitle ? host.shownTitle + ": " + host.shownDetail : host.shownDetail

            TapHandler {
                onTapped: host.presenter.dismiss()
            }
            HoverHandler {
                id: hover
            }

            RowLayout {
                id: row
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 8

                Column {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    padding: 16
                    spacing: 2

                    Text {
                        objectName: "bannerTitle"
                        visible: host.shownHasTitle
                        width: parent.width - 32
                        text: host.shownTitle
                        font: TKFont.font("Inter-Regular_Bold", 13)
                        color: "white"
                        wrapMode: Text.Wrap
                    }

                    Text {
                        objectName: "bannerDetail"
                        width: parent.width - 32
                        text: host.shownDetail
                        font: TKFont.interRegular14
                        color: "white"
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.Wrap
                    }
                }

                T.AbstractButton {
                    id: closeButton
                    objectName: "bannerCloseButton"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: host.presenter.close()
                    Accessible.role: Accessible.Button
                    Accessible.onPressAction: if (enabled) clicked()
                    Accessible.name: qsTr("Close")

                    contentItem: Item {
                        IconImage {
                            anchors.centerIn: parent
                            source: TKImage.url("close-icon")
                            sourceSize.width: 24
                            sourceSize.height: 24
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
    }

    Item {
        id: contentArea
        objectName: "bannerContent"
        anchors.fill: parent
        anchors.topMargin: host.makesRoom && host.shown && (host.alignment & Qt.AlignTop) ? slot.y + slot.height : 0
        Behavior on anchors.topMargin { NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
    }
}
