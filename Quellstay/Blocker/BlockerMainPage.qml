import QtQuick
import QSTToolKit
import Quellstay.Blocker

// The tab's main page: the "Standard" and "Custom" sections, the standard one first; the one
// that shows is kept by the tab's navigation flow.
BlockerPage {
    id: page
    objectName: "blockerMainPage"
    required property BlockTabViewModel tabViewModel
    required property RuleWizardController controller
    required property CustomTabBarModel sections

    CustomTabBar {
        objectName: "blockerSections"
        model: page.sections
        anchors { fill: parent; topMargin: 16; leftMargin: 24; rightMargin: 24 }
        titles: ["Standard", "Custom"]
        icons: ["standard-rule-icon", "custom-rule-icon"]
        content: Component {
            Loader {
                required property int tabIndex
                // Made by another file (a stack, loader, sheet or tab bar), these components reach this page's
                // objects by id, which Qt 6.4's qmllint calls unqualified; a bound component cannot be made there.
                // qmllint disable unqualified
                sourceComponent: tabIndex === 0 ? standardPage : customPage
            }
        }
    }

    Component {
        id: standardPage
        StandardRulesView { tabViewModel: page.tabViewModel }
    }
    Component {
        id: customPage
        CustomRulesView {
            tabViewModel: page.tabViewModel
            controller: page.controller
            // qmllint enable unqualified
        }
    }
}
