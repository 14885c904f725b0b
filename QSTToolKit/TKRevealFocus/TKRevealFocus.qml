import QtQuick

// Keeps the control that the keyboard focuses inside `flickable` in view: when the focus comes to
// a control of its content that shows only in part or not at all, the content scrolls the least
// that shows it whole (across too, where the content is wider than the view), `margin` clear of the
// edges (`bottomMargin` of the bottom edge, for a page with a button floating over it).
//
//   ScrollView {
//       id: scroll
//       TKRevealFocus { flickable: scroll.contentItem as Flickable }
//   }
Item {
    id: reveal

    property Flickable flickable: null
    property real margin: 8
    property real bottomMargin: margin

    visible: false
    Accessible.ignored: true

    function show(item) {
        const view = reveal.flickable
        if (!item || !view)
            return
        let inside = false
        for (let above = item; above; above = above.parent) {
            if (above === view.contentItem) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const corner = item.mapToItem(view.contentItem, 0, 0)
        const bottom = corner.y + item.height
        let y = view.contentY
        if (corner.y - reveal.margin < y)
            y = corner.y - reveal.margin
        else if (bottom + reveal.bottomMargin > y + view.height)
            y = bottom + reveal.bottomMargin - view.height
        view.contentY = Math.max(view.originY, Math.min(y, view.originY + view.contentHeight - view.height))
        if (view.contentWidth > view.width) {
            const right = corner.x + item.width
            let x = view.contentX
            if (right + reveal.margin > x + view.width)
                x = right + reveal.margin - view.width
            if (corner.x - reveal.margin < x)
                x = corner.x - reveal.margin
            view.contentX = Math.max(view.originX, Math.min(x, view.originX + view.contentWidth - view.width))
        }
    }

    Connections {
        target: reveal.Window.window
        function onActiveFocusItemChanged() {
            reveal.show(reveal.Window.activeFocusItem)
        }
    }
}
