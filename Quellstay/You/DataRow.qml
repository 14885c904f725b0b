import QtQuick
import QSTToolKit

// One headed paragraph of the data-use page: the title over its description, which wraps. A
// screen reader reads it as an entry of the page's list named by its title, holding its description.
Column {
    id: paragraph
    required property string title
    required property string description

    leftPadding: 24
    rightPadding: 24
    bottomPadding: 12
    spacing: 6
    Accessible.role: Accessible.ListItem
    Accessible.name: paragraph.title

    Text {
        width: paragraph.width - 48
        text: paragraph.title
        font: TKFont.interRegular14
        color: TKColor.purple6
    }
    TKText {
        width: paragraph.width - 48
        text: paragraph.description
        font: TKFont.interRegular14
        color: TKColor.gray5
        wrapMode: Text.WordWrap
    }
}
