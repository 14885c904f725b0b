import QtQuick

// A page of the tab's stack. Shown, it takes the keyboard focus: back on the control it kept when
// another page covered it, else on its first control (the first that Tab reaches inside
// `controls`).
Item {
    id: page

    // Where the page's own controls start; the whole page when not set.
    property Item controls: page
    // The control that had the focus when another page covered this one; the stack sets it.
    property Item lastFocused: null
    // The control of the page that had the focus last, while the page showed: what the page keeps
    // when a sheet of its own had taken the focus from it before another page covered it.
    property Item recentFocus: null

    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            if (item && page.visible && page.within(item))
                page.recentFocus = item
        }
    }

    // Whether `item` lies anywhere inside the page (its header too).
    function within(item) {
        for (let above = item; above; above = above.parent) {
            if (above === page)
                return true
        }
        return false
    }

    function holds(item) {
        for (let above = item; above; above = above.parent) {
            if (above === page.controls)
                return true
        }
        return false
    }

    function firstControl() {
        const next = page.controls.nextItemInFocusChain(true)
        return next && page.holds(next) ? next : null
    }

    function takeFocus(reason) {
        const kept = page.lastFocused
        page.lastFocused = null
        const target = kept && kept.visible && kept.enabled ? kept : page.firstControl()
        if (target)
            target.forceActiveFocus(reason)
    }
}
