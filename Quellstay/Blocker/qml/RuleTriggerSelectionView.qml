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
            color: TKColor.purple5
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
                    showDivider: true
                    isSelected: page.wizard.triggerType === index
                    onClicked: page.controller.chooseTrigger(index)
                }
            }
        }
    }
    LimitSheet {
        objectName: "durationSheet"
        title: "Select Duration"
        open: page.wizard.isDurationPickerPresented
        picker: page.controller.durationPicker
        content: Row {
            spacing: 8
            SpinBox {
                objectName: "hourField"
                from: 0; to: 99999; editable: true
                value: page.controller.durationPicker.hour
                onValueModified: page.controller.durationPicker.hour = value
                Accessible.name: "Hour"
            }
            Text { text: ":"; font: TKFont.interMedium16; anchors.verticalCenter: parent.verticalCenter }
            SpinBox {
                objectName: "minuteField"
                from: 0; to: 59; editable: true
                value: page.controller.durationPicker.minute
                onValueModified: page.controller.durationPicker.minute = value
                Accessible.name: "Minute"
            }
        }
    }
    LimitSheet {
        objectName: "numberOfTimesSheet"
        title: "Select No of times"
        open: page.wizard.isNumberOfTimesPickerPresented
        picker: page.controller.numberOfTimesPicker
        content: Column {
            spacing: 7
            SpinBox {
                objectName: "timesField"
                from: -99; to: 100000; editable: true
                value: page.controller.numberOfTimesPicker.value
                onValueModified: page.controller.numberOfTimesPicker.value = value
                Accessible.name: "Number of times"
            }
            Text { text: "within 24 hours"; font: TKFont.interMedium12; color: TKColor.gray6 }
        }
    }
    NextButton {
        visible: !page.controller.isSaving
        enabled: !page.controller.isSaving
        onClicked: page.controller.save()
    }
}
