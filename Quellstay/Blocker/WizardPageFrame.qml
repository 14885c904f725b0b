import QtQuick
import QSTToolKit
import Quellstay.Blocker

// A wizard page under the navigation header, whose back pops one page; the wizard's error shows
// over every page. Opened, its first control below the header takes the focus.
BlockerPage {
    id: frame
    controls: body

    required property BlockerTabNavigationFlow flow
    required property AddCustomRuleViewModel wizard
    property string title
    default property alias content: body.data

    TKNavigationHeader {
        objectName: "pageHeader"
        anchors.fill: parent
        title: frame.title
        onBackClicked: frame.flow.pop()
        Item {
            id: body
            anchors { fill: parent; topMargin: 8; leftMargin: 24; rightMargin: 24 }
        }
    }
    ErrorAlert {
        objectName: "wizardError"
        presenter: frame.wizard.error
    }
}
