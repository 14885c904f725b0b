import QtQuick
import QSTToolKit
import Quellstay.Blocker

// A wizard page under the navigation header, whose back goes one page back; the wizard's error
// shows over every page. Opened, its first control below the header takes the focus. While the
// wizard saves the rule, the whole page waits under the spinner, "Back" with it; the control that
// had the focus keeps it.
BlockerPage {
    id: frame
    controls: body

    required property AddCustomRuleViewModel wizard
    required property RuleWizardController controller
    property string title
    default property alias content: body.data

    TKBusyPart {
        objectName: "wizardPagePart"
        anchors.fill: parent
        busy: frame.controller.isSaving

        TKNavigationHeader {
            objectName: "pageHeader"
            anchors.fill: parent
            title: frame.title
            onBackClicked: frame.controller.back()
            Item {
                id: body
                anchors { fill: parent; topMargin: 8; leftMargin: 24; rightMargin: 24 }
            }
        }
    }
    ErrorAlert {
        objectName: "wizardError"
        presenter: frame.wizard.error
    }
}
