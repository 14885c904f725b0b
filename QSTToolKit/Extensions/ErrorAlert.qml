import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QSTToolKit

// The alert of a view model's error: up exactly while the presenter holds an error, titled with
// its description, with its recovery suggestion (if any) under it, and one button that clears
// the error, which takes the focus as the alert opens; Escape and Return press it too. Nothing
// else closes it. Assistive technology knows it as a dialog named by its title.
//
//   ErrorAlert { presenter: viewModel.errorAlert; buttonTitle: "OK" }
T.Popup {
    id: alert

    property ErrorAlertPresenter presenter: null
    property string buttonTitle: "OK"
    // Its name.
    readonly property string title: presenter ? presenter.title : ""

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    closePolicy: T.Popup.NoAutoClose
    visible: presenter !== null && presenter.isPresented
    width: 280
    padding: 20
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.3)
    }

    background: Rectangle {
        objectName: "alertBackground"
        radius: 12
        color: "white"
        border.width: 1
        border.color: TKColor.lightGray2
    }

    // The content names its parts by id, so it is made with the control rather than deferred.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 8
        Keys.onEscapePressed: alert.presenter.dismiss()
        Keys.onReturnPressed: event => event.accepted = SheetKeys.pressFocused(Window.activeFocusItem)
        Keys.onEnterPressed: event => event.accepted = SheetKeys.pressFocused(Window.activeFocusItem)
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alertTitle.text

        Text {
            id: alertTitle
            objectName: "alertTitle"
            text: alert.presenter ? alert.presenter.title : ""
            font: TKFont.interMedium16
            color: TKColor.gray6
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        TKText {
            objectName: "alertMessage"
            visible: text !== ""
            text: alert.presenter ? alert.presenter.message : ""
            font: TKFont.interRegular12
            color: TKColor.gray5
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        TKRoundedButton {
            objectName: "alertButton"
            text: alert.buttonTitle
            stroke: 1
            cornerRadius: 20
            foregroundColor: "white"
            backgroundColor: TKColor.purple6
            strokeColor: TKColor.purple6
            Layout.topMargin: 8
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            onClicked: alert.presenter.dismiss()
            Accessible.role: Accessible.Button
            Accessible.name: alert.buttonTitle
        }
    }
}
