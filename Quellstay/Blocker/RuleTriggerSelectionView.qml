import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QSTToolKit
import Quellstay.Blocker

// The condition on which the rule acts, and the save.
Item {
    id: page
    objectName: "ruleTriggerSelectionView"
    required property AddCustomRuleViewModel wizard
    required property RuleWizardController controller

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 24
        TKText {
            Layout.fillWidth: true
            text: "In what condition, do you want to block/monitor?"
            font: TKFont.interRegular16
            color: TKColor.purple6
        }
        OptionList {
            Layout.fillWidth: true
            Repeater {
                model: [
                    { title: "Access them", icon: "access-icon",
                      type: AddCustomRuleViewModel.TriggerRyleType.access },
                    { title: "Stay for too long", icon: "staylong-icon",
                      type: AddCustomRuleViewModel.TriggerRyleType.stayTooLong },
                    { title: "Access too many times", icon: "access-many-times-icon",
                      type: AddCustomRuleViewModel.TriggerRyleType.accessManyTimes }
                ]
                OptionRow {
                    required property int index
                    required property var modelData
                    objectName: "triggerOption" + index
                    Layout.fillWidth: true
                    title: modelData.title
                    icon: modelData.icon
                    showDivider: true
                    // The rows reach the page by id, which Qt 6.4's qmllint calls unqualified; the page's
                    // components cannot be bound, as the sheets below make theirs.
                    // qmllint disable unqualified
                    isSelected: page.wizard.triggerType === modelData.type
                    onClicked: page.controller.chooseTrigger(modelData.type)
                    // qmllint enable unqualified
                }
            }
        }
    }
    NextButton {
        onClicked: page.controller.save()
    }
    TKDurationPickerView {
        objectName: "durationSheet"
        open: page.wizard.isDurationPickerPresented
        picker: page.controller.durationPicker
    }
    TKNumberTimesPickerView {
        objectName: "numberOfTimesSheet"
        open: page.wizard.isNumberOfTimesPickerPresented
        picker: page.controller.numberOfTimesPicker
    }
}
