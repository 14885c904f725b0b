import QtQuick
import QtQuick.Controls
import QSTToolKit
import Quellstay.You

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

    delegate: Column {
        id: paragraph
        required property string title
        required property string description

        width: ListView.view.width
        leftPadding: 24
        rightPadding: 24
        bottomPadding: 12
        spacing: 6
        Accessible.role: Accessible.StaticText
        Accessible.name: paragraph.title

        Text {
            width: paragraph.width - 48
            text: paragraph.title
            font: TKFont.interRegular14
            color: TKColor.purple6
        }
        Text {
            width: paragraph.width - 48
            text: paragraph.description
            font: TKFont.interRegular14
            color: TKColor.gray5
            wrapMode: Text.WordWrap
        }
    }
}
