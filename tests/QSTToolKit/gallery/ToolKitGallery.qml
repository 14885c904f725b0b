import QtQuick
import QSTToolKit

// Every control of the toolkit in each of its states, for the offscreen pictures of the test
// suite. The banners and the alert show what the presenters given by the test hold.
Rectangle {
    id: gallery

    property TKBannerPresenter infoBanner: null
    property TKBannerPresenter warningBanner: null
    property TKBannerPresenter successBanner: null
    property TKBannerPresenter errorBanner: null
    property ErrorAlertPresenter alertPresenter: null

    width: 1200
    height: Math.max(leftColumn.height, rightColumn.height) + 48
    color: "white"

    component Section: Column {
        property string title
        width: 560
        spacing: 12

        Text {
            text: parent.title
            font: TKFont.interMedium12
            color: TKColor.gray4
        }
    }

    component Frame: Rectangle {
        width: 560
        color: "white"
        border.width: 1
        border.color: TKColor.lightGray2
    }

    Column {
        id: leftColumn
        x: 24
        y: 24
        spacing: 28

        Section {
            objectName: "buttonsSection"
            title: "TKRoundedButton: normal, outlined, disabled, left icon, right icon"

            Flow {
                width: 560
                spacing: 12

                TKRoundedButton {
                    width: 148; height: 40
                    text: "Continue"; stroke: 2; cornerRadius: 25
                    foregroundColor: "white"; backgroundColor: TKColor.purple6; strokeColor: TKColor.purple6
                }
                TKRoundedButton {
                    width: 148; height: 40
                    text: "Cancel"; stroke: 1; cornerRadius: 40
                    foregroundColor: TKColor.purple6; backgroundColor: "white"; strokeColor: TKColor.purple6
                }
                TKRoundedButton {
                    width: 148; height: 40
                    buttonState: TKRoundedButton.State.Disabled
                    text: "Save"; stroke: 2; cornerRadius: 25
                    foregroundColor: "white"; backgroundColor: TKColor.purple6; strokeColor: TKColor.purple6
                }
                TKRoundedButton {
                    width: 170; height: 40
                    text: "Refresh"; stroke: 1; cornerRadius: 25
                    leftIcon: TKImage.url("refresh-icon"); leftIconForegroundColor: TKColor.purple6
                    leftIconFrame: Qt.size(18, 18)
                    foregroundColor: TKColor.purple6; backgroundColor: TKColor.purple1; strokeColor: TKColor.purple3
                }
                TKRoundedButton {
                    width: 170; height: 40
                    text: "More"; stroke: 1; cornerRadius: 8
                    rightIcon: TKImage.url("chevron.down"); rightIconForegroundColor: TKColor.gray5
                    foregroundColor: TKColor.gray5; backgroundColor: TKColor.gray1; strokeColor: TKColor.gray3
                }
            }
        }

        Section {
            objectName: "switchesSection"
            title: "TKToggleStyle off, on · TKCheckboxToggleStyle off, on"

            Row {
                spacing: 24

                TKToggleStyle { objectName: "toggleOff"; anchors.verticalCenter: parent.verticalCenter }
                TKToggleStyle { objectName: "toggleOn"; checked: true; anchors.verticalCenter: parent.verticalCenter }
                TKCheckboxToggleStyle { text: "Google Chrome"; anchors.verticalCenter: parent.verticalCenter }
                TKCheckboxToggleStyle { text: "Firefox"; checked: true; anchors.verticalCenter: parent.verticalCenter }
            }
        }

        Section {
            objectName: "fieldsSection"
            title: "BorderedTextField: empty with caption, filled, secure masked, secure shown, button, long caption"
            spacing: 22

            BorderedTextField {
                objectName: "fieldEmpty"
                width: 560
                header: "E-mail"
                textPlaceholder: "name@example.com"
            }
            BorderedTextField {
                objectName: "fieldFilled"
                width: 560
                textPlaceholder: "Search apps and websites"
                text: "partner@example.com"
            }
            BorderedTextField {
                objectName: "secureMasked"
                width: 560
                header: "Password"
                textPlaceholder: "Password"
                text: "Secret1!"
                type: BorderedTextField.Type.SecureTextField
            }
            BorderedTextField {
                objectName: "secureShown"
                width: 560
                header: "Password"
                text: "Secret1!"
                type: BorderedTextField.Type.SecureTextField
                isPasswordVisible: true
            }
            BorderedTextField {
                objectName: "buttonField"
                width: 560
                header: "Wait time"
                text: "1 hour"
                type: BorderedTextField.Type.Button
            }
            BorderedTextField {
                objectName: "longCaption"
                width: 560
                header: "Why do you want to make this change now? Tell your partner what happened and what you need"
                textPlaceholder: "Reason"
            }
        }

        Section {
            objectName: "ruleRowsSection"
            title: "RuleRow: collapsed, expanded, long title"

            RuleRow {
                objectName: "ruleCollapsed"
                width: 560
                rule: ({ title: "Adult Websites & Apps", description: "Blocks adult websites and applications." })
                blockToggle: true
            }
            RuleRow {
                objectName: "ruleExpanded"
                width: 560
                rule: ({ title: "Adult Websites & Apps",
                         description: "Blocks websites and applications with adult content on every browser we support, and tells your partners when one is opened." })
                isExpanded: true
                blockToggle: true
                monitorToggle: true
            }
            RuleRow {
                objectName: "ruleLongTitle"
                width: 560
                rule: ({ title: "A rule whose name is far too long to fit on one line beside its two switches", description: "" })
            }
        }

        Section {
            objectName: "optionsSection"
            title: "OptionRow: selected with subtitle, not selected · MacOSProgressSpinner"
            spacing: 0

            OptionRow {
                objectName: "optionSelected"
                width: 560
                title: "Block"
                subtitle: "Cover the app or website when it opens"
                icon: "eye.slash"
                isSelected: true
            }
            Rectangle { width: 560; height: 1; color: TKColor.lightGray2 }
            OptionRow {
                objectName: "optionPlain"
                width: 560
                title: "Monitor"
                icon: "eye"
            }
            Rectangle { width: 560; height: 1; color: TKColor.lightGray2 }
            Row {
                topPadding: 12
                spacing: 24
                MacOSProgressSpinner { objectName: "spinner"; color: TKColor.purple6 }
                MacOSProgressSpinner { color: TKColor.gray4 }
                MacOSProgressSpinner { color: TKColor.green6 }
            }
        }

        Section {
            objectName: "alertSection"
            title: "ErrorAlert"

            Frame {
                id: alertArea
                height: 200
                color: TKColor.gray1

                ErrorAlert {
                    objectName: "alert"
                    parent: alertArea
                    modal: false
                    dim: false
                    presenter: gallery.alertPresenter
                }
            }
        }

        Section {
            objectName: "sheetSection"
            title: "TKSheet: taller than its window, what it holds scrolls, its buttons stay"

            Frame {
                id: sheetArea
                height: 240
                color: TKColor.gray1

                TKSheet {
                    objectName: "sheet"
                    parent: sheetArea
                    modal: false
                    dim: false
                    visible: true
                    title: "Days and time"
                    padding: 24
                    background: Rectangle { radius: 28; color: "#EDEFFF" }

                    Repeater {
                        model: ["Days", "Start time", "End time", "Repeat"]
                        TKText {
                            required property string modelData
                            width: 240
                            height: 40
                            text: modelData
                            font: TKFont.interMedium16
                            color: TKColor.interventionBlackPurple
                        }
                    }
                    buttons: Row {
                        anchors.right: parent.right
                        spacing: 16
                        TKRoundedButton { width: 100; height: 32; text: "Cancel"; stroke: 1; cornerRadius: 16 }
                        TKRoundedButton { width: 100; height: 32; text: "OK"; stroke: 1; cornerRadius: 16 }
                    }
                }
            }
        }
    }

    Column {
        id: rightColumn
        x: 616
        y: 24
        spacing: 28

        Section {
            objectName: "windowHeadersSection"
            title: "TKWindowHeader: embed with logo and refresh · overlay, no logo · overlay with logo"

            Frame {
                height: 110
                TKWindowHeader {
                    objectName: "embedHeader"
                    anchors.fill: parent
                    anchors.margins: 1
                    color: TKColor.purple6
                    background: TKColor.gray1
                    mode: TKWindowHeader.Mode.Embed
                    showRefreshButton: true
                    Rectangle {
                        objectName: "embedContent"
                        anchors.fill: parent
                        color: TKColor.backgroundLight
                        Text { anchors.centerIn: parent; text: "Content"; font: TKFont.interRegular14; color: TKColor.gray4 }
                    }
                }
            }
            Frame {
                height: 110
                TKWindowHeader {
                    objectName: "overlayHeader"
                    anchors.fill: parent
                    anchors.margins: 1
                    color: TKColor.gray1
                    displayLogo: false
                    background: "transparent"
                    mode: TKWindowHeader.Mode.Overlay
                    Rectangle {
                        objectName: "overlayContent"
                        anchors.fill: parent
                        color: TKColor.purple5
                        Text { anchors.centerIn: parent; text: "Content under the bar"; font: TKFont.interRegular14; color: "white" }
                    }
                }
            }
            Frame {
                height: 110
                TKWindowHeader {
                    anchors.fill: parent
                    anchors.margins: 1
                    color: TKColor.purple5
                    background: "transparent"
                    mode: TKWindowHeader.Mode.Overlay
                    Rectangle {
                        anchors.fill: parent
                        color: TKColor.purple1
                    }
                }
            }
        }

        Section {
            objectName: "navigationSection"
            title: "TKNavigationHeader with a long title"

            Frame {
                height: 120
                TKNavigationHeader {
                    anchors.fill: parent
                    anchors.margins: 1
                    title: "When should this rule block or monitor the apps and websites you chose"
                    Text { x: 16; y: 12; text: "Page content"; font: TKFont.interRegular14; color: TKColor.gray4 }
                }
            }
        }

        Section {
            objectName: "tabBarSection"
            title: "CustomTabBar: first tile selected · second tile selected"

            Component {
                id: tabPage
                Rectangle {
                    required property int tabIndex
                    objectName: "tabPage" + tabIndex
                    color: TKColor.gray1
                    radius: 12
                    Text {
                        anchors.centerIn: parent
                        text: "Page " + (parent.tabIndex + 1)
                        font: TKFont.interMedium16
                        color: TKColor.gray5
                    }
                }
            }

            Frame {
                height: 3 * 88 + 2 * 8 + 16
                CustomTabBar {
                    objectName: "tabBarFirst"
                    anchors.fill: parent
                    anchors.margins: 8
                    titles: ["Devices", "Partners", "About"]
                    icons: ["eye", "refresh-icon", "menu-icon", "ignored-extra"]
                    content: tabPage
                }
            }
            Frame {
                height: 2 * 88 + 8 + 16
                CustomTabBar {
                    objectName: "tabBarSecond"
                    anchors.fill: parent
                    anchors.margins: 8
                    titles: ["Standard", "Custom"]
                    icons: ["eye", "menu-icon"]
                    content: tabPage
                }
            }
        }

        Section {
            objectName: "bannersSection"
            title: "TKBanner: info with title, warning, success, error"
            spacing: 8

            Repeater {
                model: [gallery.infoBanner, gallery.warningBanner, gallery.successBanner, gallery.errorBanner]
                Frame {
                    required property var modelData
                    required property int index
                    height: 124
                    color: TKColor.gray1
                    TKBanner {
                        objectName: "banner" + parent.index
                        anchors.fill: parent
                        presenter: parent.modelData
                        alignment: Qt.AlignTop
                    }
                }
            }
        }
    }
}
