import QtQuick
import QtQuick.Controls.impl
import QSTToolKit

// The 16-point picture of a suggestion or chosen item: an application's own icon when it has
// one (and its file can be read), else the item's image (tinted), else the generic application
// picture.
Item {
    id: icon
    // The item's "iconSource" and "image" roles.
    property string iconSource
    property string imageName
    readonly property bool ownIcon: iconSource !== "" && ownImage.status !== Image.Error

    implicitWidth: 16
    implicitHeight: 16

    Image {
        id: ownImage
        objectName: "appIcon"
        anchors.fill: parent
        visible: icon.ownIcon
        source: icon.iconSource
        sourceSize.width: 32
        sourceSize.height: 32
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    IconImage {
        objectName: "assetIcon"
        anchors.fill: parent
        visible: !icon.ownIcon
        source: !icon.ownIcon ? TKImage.url(icon.imageName !== "" ? icon.imageName : "SuggestionItemApp") : ""
        sourceSize.width: 16
        sourceSize.height: 16
        color: TKColor.purple6
    }
}
