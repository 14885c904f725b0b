import QtQuick

// The ground of a page that fills one of the application's borderless windows: rounded corners
// where the window's own ground is clear, so that the desktop blends them with what lies behind;
// square where the window is opaque (an X11 desktop without a compositing manager: the window
// fills its corners with its own colour), so that the page fills the whole window, its corners
// included. Also the shape of anything else that covers a whole such window.
//
//   TKWindowGround {
//       anchors.fill: parent
//       color: TKColor.gray1
//   }
Rectangle {
    // Whether the window shows rounded corners: its own ground is clear. A window's ground is
    // decided as it is made.
    readonly property bool roundedWindow: Window.window !== null && Window.window.color.a < 1

    radius: roundedWindow ? 12 : 0
}
