import QtQuick
import QSTToolKit

// The alert of a view model's error: up exactly while the presenter holds an error, titled with
// its description, with its recovery suggestion (if any) under it, and one button that clears
// the error, which takes the focus as the alert opens; Escape and Return press it too. Nothing
// else closes it. Assistive technology knows it as a dialog named by its title.
//
//   ErrorAlert { presenter: viewModel.errorAlert; buttonTitle: "OK" }
TKSheet {
    id: alert

    property ErrorAlertPresenter presenter: null
    property string buttonTitle: "OK"

    title: presenter ? presenter.title : ""
    visible: presenter !== null && presenter.isPresented
    implicitWidth: 280
    padding: 20
    spacing: 16
    onCancelRequested: alert.presenter.dismiss()

    background: Rectangle {
        objectName: "alertBackground"
        radius: 12
        color: "white"
        border.width: 1
        border.color: TKColor.lightGray2
    }

    Column {
        width: parent.width
        spacing: 8
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alertTitle.text

        Text {
            id: alertTitle
            objectName: "alertTitle"
            width: parent.width
            text: alert.title
            font: TKFont.interMedium16
            color: TKColor.gray6
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        TKText {
            objectName: "alertMessage"
            width: parent.width
            visible: text !== ""
            text: alert.presenter ? alert.presenter.message : ""
            font: TKFont.interRegular12
            color: TKColor.gray5
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }

    buttons: TKRoundedButton {
        objectName: "alertButton"
        width: parent.width
        height: 40
        text: alert.buttonTitle
        stroke: 1
        cornerRadius: 20
        foregroundColor: "white"
        backgroundColor: TKColor.purple6
        strokeColor: TKColor.purple6
        onClicked: alert.presenter.dismiss()
        Accessible.role: Accessible.Button
        Accessible.name: alert.buttonTitle
    }
}
