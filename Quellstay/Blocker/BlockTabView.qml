import QtQuick
import QtQuick.Controls
import QSTToolKit
import Quellstay.Blocker

// The blocker tab: a StackView that follows the navigation flow's path, one page per destination.
Rectangle {
    id: root
    objectName: "blockTabView"

    required property BlockerTabNavigationFlow flow
    required property RuleWizardController controller
    required property BlockTabViewModel tabViewModel
    required property AddCustomRuleViewModel wizard

    color: TKColor.gray1
    implicitWidth: 800
    implicitHeight: 600

    // The page of each kind of destination.
    function pageFor(row) {
        switch (flow.kindAt(row)) {
        case BlockerDestination.Kind.blockerMainPage: return mainPage
        case BlockerDestination.Kind.addRulePage: return addRulePage
        case BlockerDestination.Kind.selectAppsOrWebsitesPage: return pickerPage
        case BlockerDestination.Kind.selectKeywordsPage: return keywordsPage
        case BlockerDestination.Kind.whenToBlockOrMonitorPage: return whenPage
        default: return triggerPage
        }
    }

    // Brings the stack to the flow's path: pops what was cut, pushes what was added.
    function sync() {
        while (stack.depth > flow.depth)
            stack.pop(StackView.Immediate)
        while (stack.depth < flow.depth) {
            const row = stack.depth
            stack.push(pageFor(row), { title: flow.titleAt(row) }, StackView.Immediate)
        }
    }

    Connections {
        target: root.flow
        function onDepthChanged() { root.sync() }
    }
    Component.onCompleted: {
        flow.showMainPageIfEmpty()
        sync()
    }

    StackView {
        id: stack
        objectName: "blockerStack"
        anchors.fill: parent
    }

    Component {
        id: mainPage
        BlockerMainPage {
            property string title
            tabViewModel: root.tabViewModel
            controller: root.controller
        }
    }
    Component {
        id: addRulePage
        WizardPageFrame {
            flow: root.flow
            wizard: root.wizard
            AddCustomRuleView { anchors.fill: parent; wizard: root.wizard; controller: root.controller }
        }
    }
    Component {
        id: pickerPage
        WizardPageFrame {
            flow: root.flow
            wizard: root.wizard
            AppWebsitesPickerView { anchors.fill: parent; wizard: root.wizard; controller: root.controller }
        }
    }
    Component {
        id: keywordsPage
        WizardPageFrame {
            flow: root.flow
            wizard: root.wizard
            KeywordsPickerView { anchors.fill: parent; wizard: root.wizard; controller: root.controller }
        }
    }
    Component {
        id: whenPage
        WizardPageFrame {
            flow: root.flow
            wizard: root.wizard
            WhenBlockView { anchors.fill: parent; wizard: root.wizard; controller: root.controller }
        }
    }
    Component {
        id: triggerPage
        WizardPageFrame {
            flow: root.flow
            wizard: root.wizard
            RuleTriggerSelectionView { anchors.fill: parent; wizard: root.wizard; controller: root.controller }
        }
    }
}
