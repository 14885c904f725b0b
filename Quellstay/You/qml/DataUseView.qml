import QtQuick
import QtQuick.Controls
import Quellstay.You.Models

// The data-use page: fifteen headed paragraphs on what the product uses and why, scrolled when
// they do not fit. The header above the page carries its title.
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

    delegate: DataRow {
        width: ListView.view.width
    }
}
