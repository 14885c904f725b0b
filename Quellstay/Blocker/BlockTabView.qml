import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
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

    // What a destination's page is made with: the main page shows the tab's rules, a wizard page
    // the wizard's state.
    function propertiesFor(row) {
        if (flow.kindAt(row) === BlockerDestination.Kind.blockerMainPage)
            return { title: flow.titleAt(row), tabViewModel: root.tabViewModel, controller: root.controller,
                     sections: flow.sections }
        return { title: flow.titleAt(row), wizard: root.wizard, controller: root.controller }
    }

    // Whether `item` lies inside `page`.
    function holds(page, item) {
        for (let above = item; above; above = above.parent) {
            if (above === page)
                return true
        }
        return false
    }

    // Brings the stack to the flow's path: pops what was cut, pushes what was added. The page left
    // keeps the control that had the focus (or, when a sheet of the page has it, the control that
    // had it before the sheet); the page shown takes the focus: on its first control when it is
    // new, back on the one it kept when it is returned to. The focus shows its ring when a key
    // moved on (also from a sheet that closed as it did, leaving no control focused) or the
    // keyboard had it (a focused control with its ring, or a text field).
    function sync() {
        const before = root.Window.activeFocusItem
        const control = before as T.Control
        const keyboard = SheetKeys.keysActedLast(root) || (control !== null && control.visualFocus)
            || (before as TextInput) !== null
        const left = stack.currentItem as BlockerPage
        if (left && before && root.holds(left, before))
            left.lastFocused = before
        else if (left)
            left.lastFocused = left.recentFocus
        const depthBefore = stack.depth
        while (stack.depth > flow.depth)
            stack.pop(StackView.Immediate)
        while (stack.depth < flow.depth) {
            const row = stack.depth
            stack.push(pageFor(row), propertiesFor(row), StackView.Immediate)
        }
        const shown = stack.currentItem as BlockerPage
        // The tab's first appearance leaves the focus where the window has it, and so does the end
        // of the wizard's save (the wizard closes while it still saves) when the person took the
        // focus out of the tab meanwhile (to the window's tab bar, say): the page shown has it when
        // it was on the page left, in a sheet, or nowhere.
        const movedAway = root.controller.isSaving && before !== null && before.activeFocusOnTab
            && !(left && root.holds(left, before)) && !root.holds(T.Overlay.overlay, before)
        if (depthBefore > 0 && shown && shown !== left && !movedAway)
            shown.takeFocus(keyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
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
        }
    }
    Component {
        id: addRulePage
        WizardPageFrame {
            id: addRuleFrame
            AddCustomRuleView { anchors.fill: parent; wizard: addRuleFrame.wizard; controller: addRuleFrame.controller }
        }
    }
    Component {
        id: pickerPage
        WizardPageFrame {
            id: pickerFrame
            AppWebsitesPickerView { anchors.fill: parent; wizard: pickerFrame.wizard; controller: pickerFrame.controller }
        }
    }
    Component {
        id: keywordsPage
        WizardPageFrame {
            id: keywordsFrame
            KeywordsPickerView { anchors.fill: parent; wizard: keywordsFrame.wizard; controller: keywordsFrame.controller }
        }
    }
    Component {
        id: whenPage
        WizardPageFrame {
            id: whenFrame
            WhenBlockView { anchors.fill: parent; wizard: whenFrame.wizard; controller: whenFrame.controller }
        }
    }
    Component {
        id: triggerPage
        WizardPageFrame {
            id: triggerFrame
            RuleTriggerSelectionView { anchors.fill: parent; wizard: triggerFrame.wizard; controller: triggerFrame.controller }
        }
    }
}
