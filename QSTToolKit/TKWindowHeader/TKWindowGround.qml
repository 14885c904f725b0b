import QtQuick
import QSTToolKit

// The ground of a page that fills one of the application's borderless windows: rounded corners
// where the window's own ground is clear, so that the desktop blends them with what lies behind;
// square where the window is opaque (an X11 desktop without a compositing manager: the window
// fills its corners with its own colour), so that the page fills the whole window, its corners
// included. Also the shape of anything else that covers a whole such window.
//
// On a rounded ground, whatever else the window shows over its corners (a picture or a bar that
// fills the page, the dimming under a sheet) is cut away too: the corners stay clear.
//
//   TKWindowGround {
//       anchors.fill: parent
//       color: TKColor.gray1
//   }
Rectangle {
    id: ground

    // Whether the window shows rounded corners: its own ground is clear. A window's ground is
    // decided as it is made.
    readonly property bool roundedWindow: Window.window !== null && Window.window.color.a < 1

    radius: roundedWindow ? 12 : 0

    WindowCornerCut {
        // Over everything the window shows, the popups' layer included.
        parent: ground.Window.contentItem
        anchors.fill: parent
        z: 2000000
        visible: ground.roundedWindow
        radius: ground.radius
    }
}
