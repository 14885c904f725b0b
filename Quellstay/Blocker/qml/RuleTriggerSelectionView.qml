import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QSTToolKit
import Quellstay.Blocker.Models

// The condition on which the rule acts, and the save.
Item {
    id: page
    objectName: "ruleTriggerSelectionView"
    required property AddCustomRuleViewModel wizard
    required property RuleWizardController controller

    MacOSProgressSpinner {
        anchors.centerIn: parent
        visible: page.controller.isSaving
        color: TKColor.gray6
    }
    ColumnLayout {
        visible: !page.controller.isSaving
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 24
        Text {
            Layout.fillWidth: true
            text: "In what condition, do you want to block/monitor?"
            font: TKFont.interRegular16
            color: TKColor.purple6
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: ["Access them", "Stay for too long", "Access too many times"]
                OptionRow {
                    objectName: "triggerOption" + index
                    Layout.fillWidth: true
                    title: modelData
                    icon: ["access-icon", "staylong-icon", "access-many-times-icon"][index]
                    showDivider: true
                    isSelected: page.wizard.triggerType === index
                    onClicked: page.controller.chooseTrigger(index)
                }
            }
        }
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
    NextButton {
        visible: !page.controller.isSaving
        enabled: !page.controller.isSaving
        onClicked: page.controller.save()
    }
}
