import QtQuick
import QtQuick.Layouts
import QSTToolKit
import Quellstay.Blocker

// When the rule applies: always, or during certain times.
Item {
    id: page
    objectName: "whenBlockView"
    required property AddCustomRuleViewModel wizard
    required property RuleWizardController controller

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 24
        TKText {
            Layout.fillWidth: true
            text: "When do you want to block/monitor?"
            font: TKFont.interRegular16
            color: TKColor.purple6
        }
        OptionList {
            Layout.fillWidth: true
            OptionRow {
                objectName: "alwaysOption"
                Layout.fillWidth: true
                title: "Always"
                icon: "always-icon"
                showDivider: true
                isSelected: page.wizard.whenToBlockType === AddCustomRuleViewModel.WhenToBlockType.always
                onClicked: page.controller.chooseWhenToBlock(AddCustomRuleViewModel.WhenToBlockType.always)
            }
            OptionRow {
                objectName: "certainTimesOption"
                Layout.fillWidth: true
                title: "During certain times"
                icon: "times-icon"
                isSelected: page.wizard.whenToBlockType === AddCustomRuleViewModel.WhenToBlockType.certainTimes
                onClicked: page.controller.chooseWhenToBlock(AddCustomRuleViewModel.WhenToBlockType.certainTimes)
            }
        }
    }
    NextButton { onClicked: page.controller.whenNext() }
    TKDayTimePickerView {
        picker: page.controller.dayTimePicker
        controller: page.controller
        open: page.wizard.isDayTimePickerPresented
    }
}
