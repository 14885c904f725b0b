import QtQuick
import QtQuick.Controls
import Quellstay.You

// The data-use page: fifteen headed paragraphs on what the product uses and why, scrolled when
// they do not fit, with the wheel, the scroll bar or the keys (scrollByKey). The header above the
// page carries its title.
ListView {
    id: page
    objectName: "dataUseView"

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: DataUseRowListModel { }
    header: Item {
        height: 16
    }
    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AlwaysOn
    }
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Data Use")

    // Scrolls by the key: Up and Down by a line, Page Up and Page Down by a page, Home and End to
    // either end. False for any other key.
    function scrollByKey(key) {
        const line = 40
        switch (key) {
        case Qt.Key_Up: return page.scrollBy(-line)
        case Qt.Key_Down: return page.scrollBy(line)
        case Qt.Key_PageUp: return page.scrollBy(-Math.max(line, page.height - line))
        case Qt.Key_PageDown: return page.scrollBy(Math.max(line, page.height - line))
        case Qt.Key_Home:
            page.positionViewAtBeginning()
            return true
        case Qt.Key_End:
            page.positionViewAtEnd()
            return true
        }
        return false
    }

    function scrollBy(delta) {
        const top = page.originY
        const bottom = page.originY + page.contentHeight - page.height
        page.contentY = Math.max(top, Math.min(Math.max(top, bottom), page.contentY + delta))
        return true
    }

    delegate: DataRow {
        width: ListView.view.width
    }
}
