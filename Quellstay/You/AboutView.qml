import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QSTToolKit
import Quellstay.You

// The About menu: the mission page, the data-use page, device management, the two support mails
// and log-out (handed to the Safe Wall gate), then this build's version and the notice.
Item {
    id: page
    objectName: "aboutView"

    required property AboutViewModel viewModel
    required property YouTabNavigationFlow navigationFlow

    Accessible.role: Accessible.Pane
    Accessible.name: page.viewModel.strings.heading

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 24
        spacing: 6

        MenuItemView {
            objectName: "aboutUsRow"
            Layout.fillWidth: true
            icon: "about-icon"
            text: page.viewModel.strings.aboutUs
            color: TKColor.gray5
            onTapped: page.viewModel.openMissionPage()
        }
        MenuItemView {
            objectName: "dataUseRow"
            Layout.fillWidth: true
            icon: "data-use-icon"
            text: page.viewModel.strings.dataUse
            color: TKColor.gray5
            onTapped: page.navigationFlow.push(YouTabDestination.Kind.dataUse)
        }
        MenuItemView {
            objectName: "manageDevicesRow"
            Layout.fillWidth: true
            icon: "pc-icon"
            text: page.viewModel.strings.manageDevices
            color: TKColor.gray5
            onTapped: page.navigationFlow.push(YouTabDestination.Kind.manageDevices)
        }
        MenuItemView {
            objectName: "contactSupportRow"
            Layout.fillWidth: true
            icon: "contact-support-icon"
            text: page.viewModel.strings.contactSupport
            color: TKColor.gray5
            onTapped: page.viewModel.contactSupport()
        }
        MenuItemView {
            objectName: "sendFeedbackRow"
            Layout.fillWidth: true
            icon: "send-feedback-icon"
            text: page.viewModel.strings.sendFeedback
            color: TKColor.gray5
            // green6 itself reads at under 4.5:1 on the tab; a darker shade of it.
            textColor: Qt.darker(TKColor.green6, 1.25)
            onTapped: page.viewModel.sendFeedback()
        }
        MenuItemView {
            objectName: "logoutRow"
            Layout.fillWidth: true
            icon: "logout-icon"
            text: page.viewModel.strings.logout
            color: TKColor.red4
            textColor: TKColor.red4
            onTapped: page.viewModel.requestLogout()
        }

        Item {
            Layout.fillHeight: true
        }

        TKText {
            objectName: "versionText"
            text: page.viewModel.strings.title
            font: TKFont.interRegular12
            color: TKColor.gray5
            Layout.fillWidth: true
        }
        TKText {
            objectName: "noticeText"
            text: page.viewModel.strings.notice
            font: TKFont.interRegular12
            color: TKColor.gray5
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        T.AbstractButton {
            objectName: "privacyPolicyLink"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            onClicked: page.viewModel.openPrivacyPolicy()
            Accessible.role: Accessible.Link
            Accessible.onPressAction: if (enabled) clicked()
            Accessible.name: page.viewModel.strings.privacyPolicy

            contentItem: Text {
                text: page.viewModel.strings.privacyPolicy
                font: TKFont.interRegular12
                color: TKColor.purple6
            }

            TKFocusRing {
                radius: 4
            }
        }
    }
}
