import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.You

// The accountability partners, read only: a link to the web site (where partners are edited),
// the primary partner, and the others with their initials. While the partners load only a
// spinner shows.
Item {
    id: page
    objectName: "partnersListView"

    required property PartnersListViewModel viewModel

    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Partners")

    MacOSProgressSpinner {
        objectName: "partnersSpinner"
        anchors.centerIn: parent
        visible: page.viewModel.isLoading
        running: visible
        color: TKColor.gray6
    }

    ColumnLayout {
        objectName: "partnersContent"
        anchors.fill: parent
        anchors.margins: 8
        spacing: 16
        visible: !page.viewModel.isLoading

        T.AbstractButton {
            id: link
            objectName: "websiteLink"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Layout.fillWidth: true
            implicitHeight: linkRow.implicitHeight + 24
            onClicked: page.viewModel.openWebsite()
            Accessible.role: Accessible.Link
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: page.viewModel.strings.title

            background: Rectangle {
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.0001)
                border.width: 2
                border.color: TKColor.lightGray2
            }

            // The content names its parts by id, so it is made with the control rather than deferred.
            contentItem: RowLayout { // qmllint disable deferred-property-id
                id: linkRow
                spacing: 8

                IconImage {
                    Layout.leftMargin: 12
                    sourceSize.width: 24
                    sourceSize.height: 24
                    source: TKImage.url("about-icon")
                    color: TKColor.purple6
                }
                Text {
                    text: page.viewModel.strings.title
                    font: TKFont.interRegular14
                    color: TKColor.purple6
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                IconImage {
                    Layout.rightMargin: 12
                    sourceSize.width: 24
                    sourceSize.height: 24
                    source: TKImage.url("triangle-icon")
                    color: TKColor.purple6
                }
            }

            TKFocusRing {
                radius: 4
            }
        }

        ColumnLayout {
            objectName: "primarySection"
            visible: page.viewModel.hasPrimaryPartner
            spacing: 8
            Layout.fillWidth: true

            TKText {
                text: page.viewModel.strings.primaryTitle
                font: TKFont.poppinsSemiBold20
                color: TKColor.purple6
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
            }
            Rectangle {
                radius: 16
                color: TKColor.backgroundLight
                implicitHeight: primaryName.implicitHeight + 24
                Layout.fillWidth: true

                TKText {
                    id: primaryName
                    objectName: "primaryPartnerName"
                    anchors.fill: parent
                    anchors.margins: 12
                    verticalAlignment: Text.AlignVCenter
                    text: page.viewModel.primaryPartnerName
                    font: TKFont.interMedium16
                    color: TKColor.gray5
                    elide: Text.ElideRight
                }
            }
        }

        TKText {
            text: page.viewModel.strings.otherTitle
            font: TKFont.poppinsSemiBold20
            color: TKColor.purple6
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
        }

        ListView {
            objectName: "otherPartners"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.viewModel.others
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: page.viewModel.strings.otherTitle

            delegate: Column {
                id: partnerRow
                required property string fullName
                required property string initials
                required property color badgeColor
                required property color initialsColor

                width: ListView.view.width
                Accessible.role: Accessible.ListItem
                Accessible.name: fullName

                RowLayout {
                    width: parent.width
                    height: 56
                    spacing: 12

                    Rectangle {
                        objectName: "partnerBadge"
                        width: 40
                        height: 40
                        radius: 20
                        color: partnerRow.badgeColor

                        // The initials only repeat the name that the row is read by.
                        Text {
                            objectName: "partnerInitials"
                            anchors.centerIn: parent
                            text: partnerRow.initials
                            font: TKFont.interMedium16
                            color: partnerRow.initialsColor
                            Accessible.ignored: true
                        }
                    }
                    Text {
                        text: partnerRow.fullName
                        font: TKFont.interMedium16
                        color: TKColor.gray5
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: TKColor.gray3
                }
            }
        }
    }
}
