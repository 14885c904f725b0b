import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QSTToolKit
import Quellstay.SignIn

// The sign-in window's content (720 x 480): a welcome panel with a link to sign up in the web
// application beside the form (e-mail, password, "Login", "Continue with Google"). A sign-in dims
// the whole under a spinner; errors show in an alert, the device-limit refusal as a notice over
// the window. The password never leaves the form except to the view model's sign-in.
Item {
    id: root

    required property AuthViewModel viewModel

    width: 720
    height: 480
    Accessible.role: Accessible.Pane
    Accessible.name: "Sign in to Quellstay"

    TKWindowGround {
        anchors.fill: parent
        clip: true
        color: TKColor.gray1

        // First, so that it is read (and walked by Tab) first; it lies over the content.
        TKWindowHeader {
            z: 1
            anchors.fill: parent
            mode: TKWindowHeader.Mode.Overlay
            color: TKColor.purple5
            displayLogo: true
            background: "transparent"
        }

        Image {
            anchors.fill: parent
            source: "qrc:/Resources/images/background-shielded.png"
            fillMode: Image.PreserveAspectCrop
            Accessible.ignored: true
        }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: TKColor.gray1 }
                GradientStop { position: 0.25; color: TKColor.gray1 }
                GradientStop { position: 0.5; color: TKColor.gray1 }
                GradientStop { position: 0.75; color: Qt.rgba(TKColor.gray1.r, TKColor.gray1.g, TKColor.gray1.b, 0.1) }
                GradientStop { position: 1.0; color: Qt.rgba(TKColor.gray1.r, TKColor.gray1.g, TKColor.gray1.b, 0.001) }
            }
        }

        // While a sign-in runs, the form waits under "Signing in": "Login" keeps the focus it had.
        BusyPart {
            anchors.fill: parent
            busy: root.viewModel?.isLoading ?? false

            Row {
                anchors.fill: parent

                // The welcome panel.
                ColumnLayout {
                    width: 360
                    height: parent.height
                    y: -50
                    spacing: 22

                    Item { Layout.fillHeight: true }
                    Image {
                        source: TKImage.url("QSTLogo")
                        sourceSize.width: 80
                        sourceSize.height: 80
                        Layout.preferredWidth: 80
                        Layout.preferredHeight: 80
                        Layout.alignment: Qt.AlignHCenter
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "Quellstay"
                    }
                    // After the service refused the session, the heading says so, and a line what to do.
                    TKText {
                        objectName: "signInHeading"
                        readonly property bool refused: (root.viewModel?.refusalTitle ?? "") !== ""
                        text: refused ? root.viewModel.refusalTitle : "Sign in to your account"
                        font: refused ? TKFont.poppinsSemiBold20 : TKFont.poppinsSemiBold24
                        color: TKColor.purple6
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: 300
                        Accessible.role: Accessible.Heading
                    }
                    // On a light ground of its own: the picture behind the panel darkens downwards.
                    Rectangle {
                        visible: refusalText.text !== ""
                        implicitWidth: 300
                        implicitHeight: refusalText.implicitHeight + 16
                        radius: 8
                        color: TKColor.gray1
                        Layout.alignment: Qt.AlignHCenter

                        TKText {
                            id: refusalText
                            objectName: "refusalText"
                            anchors.fill: parent
                            anchors.margins: 8
                            text: root.viewModel?.refusalText ?? ""
                            font: TKFont.interRegular14
                            color: TKColor.gray6
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    // The sentence and its link share one baseline. After a refusal the form is for the
                    // refused account only: a new one is no way on.
                    RowLayout {
                        visible: (root.viewModel?.refusalTitle ?? "") === ""
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 6
                        TKText {
                            objectName: "signUpPrompt"
                            text: "Don't have an account?"
                            Layout.alignment: Qt.AlignBaseline
                            font: TKFont.interRegular14
                            color: TKColor.purple6
                        }
                        T.Button {
                            id: signUp
                            objectName: "signUpButton"
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            text: "Sign up"
                            padding: 0
                            implicitWidth: implicitContentWidth + leftPadding + rightPadding
                            implicitHeight: implicitContentHeight + topPadding + bottomPadding
                            Layout.alignment: Qt.AlignBaseline
                            Accessible.role: Accessible.Link
                            Accessible.onPressAction: if (enabled) clicked()
                            Accessible.name: text
                            background: Item { }
                            contentItem: Text {
                                objectName: "signUpLabel"
                                text: signUp.text
                                font: TKFont.interMedium14
                                color: TKColor.purple6
                            }
                            onClicked: root.viewModel.openSignUp()

                            TKFocusRing {
                                radius: 4
                            }
                        }
                    }
                    Item { Layout.fillHeight: true }
                }

                // The form.
                Item {
                    width: 360
                    height: parent.height

                    ColumnLayout {
                        width: 272
                        anchors.centerIn: parent
                        spacing: 16

                        BorderedTextField {
                            id: email
                            objectName: "emailField"
                            // The refused account's address, when the form is for it.
                            text: root.viewModel?.prefilledEmail ?? ""
                            header: "Email"
                            textFont: TKFont.interRegular16
                            textColor: TKColor.purple6
                            headerFont: TKFont.nsInterMedium12
                            headerColor: TKColor.purple6
                            Layout.fillWidth: true
                            // Return goes on to the password.
                            onAccepted: password.takeFocus(Qt.TabFocusReason)
                        }

                        ColumnLayout {
                            spacing: 8
                            Layout.fillWidth: true

                            BorderedTextField {
                                id: password
                                objectName: "passwordField"
                                header: "Password"
                                type: BorderedTextField.Type.SecureTextField
                                textFont: TKFont.interRegular16
                                textColor: TKColor.purple6
                                headerFont: TKFont.nsInterMedium12
                                headerColor: TKColor.purple6
                                Layout.fillWidth: true
                                // Return signs in, as "Login" does.
                                onAccepted: login.clicked()
                            }

                            // The service offers a reset mail, but not for this form yet.
                            T.Button {
                                id: forgot
                                objectName: "forgotPasswordButton"
                                Keys.onReturnPressed: clicked()
                                Keys.onEnterPressed: clicked()
                                text: "Forgot password"
                                // A line of its own under the field, clear of "Login".
                                topPadding: 4
                                bottomPadding: 4
                                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                                Layout.fillWidth: true
                                Layout.maximumHeight: 40
                                Accessible.role: Accessible.Button
                                Accessible.onPressAction: if (enabled) clicked()
                                Accessible.name: text
                                background: Item { }
                                contentItem: Text {
                                    text: forgot.text
                                    font: TKFont.interMedium14
                                    color: TKColor.purple6
                                    horizontalAlignment: Text.AlignLeft
                                }

                                TKFocusRing {
                                    radius: 4
                                }
                            }
                        }

                        TKRoundedButton {
                            id: login
                            objectName: "loginButton"
                            text: "Login"
                            foregroundColor: TKColor.gray1
                            backgroundColor: TKColor.purple6
                            strokeColor: TKColor.purple6
                            stroke: 2
                            cornerRadius: 25
                            textFont: TKFont.interMedium16
                            Layout.fillWidth: true
                            Layout.preferredHeight: 36
                            Accessible.role: Accessible.Button
                            Accessible.name: text
                            onClicked: root.viewModel.login(email.text, password.text)
                        }

                        // "OR" between two rules.
                        RowLayout {
                            objectName: "orSeparator"
                            spacing: 12
                            Layout.fillWidth: true

                            Rectangle {
                                implicitHeight: 1
                                color: TKColor.gray4
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                            }
                            // On a light chip: the picture behind the form darkens downwards.
                            Rectangle {
                                implicitWidth: orText.implicitWidth + 16
                                implicitHeight: orText.implicitHeight + 4
                                radius: height / 2
                                color: TKColor.gray1

                                TKText {
                                    id: orText
                                    objectName: "orText"
                                    anchors.centerIn: parent
                                    text: "OR"
                                    font: TKFont.interMedium14
                                    color: TKColor.gray5
                                }
                            }
                            Rectangle {
                                implicitHeight: 1
                                color: TKColor.gray4
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                            }
                        }

                        TKRoundedButton {
                            objectName: "googleButton"
                            // Over the dark lower part of the page: a light ring.
                            overDarkGround: true
                            text: "Continue with Google"
                            foregroundColor: TKColor.purple6
                            backgroundColor: TKColor.backgroundLight
                            strokeColor: TKColor.purple6
                            stroke: 2
                            cornerRadius: 25
                            textFont: TKFont.interMedium16
                            leftIcon: TKImage.url("google-logo")
                            Layout.fillWidth: true
                            Layout.preferredHeight: 40
                            Accessible.role: Accessible.Button
                            Accessible.name: text
                            onClicked: root.viewModel.continueWithGoogle()
                        }
                    }
                }
            }
        }

        // While a sign-in runs: the form takes no clicks.
        Rectangle {
            objectName: "loadingOverlay"
            anchors.fill: parent
            visible: root.viewModel?.isLoading ?? false
            color: Qt.rgba(0, 0, 0, 0.5)
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Signing in"

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onWheel: (wheel) => wheel.accepted = true
            }
            MacOSProgressSpinner {
                anchors.centerIn: parent
                scale: 2
                color: TKColor.gray3
            }
        }
    }

    // The device-limit notice, over the whole window: a sheet that takes the focus, and closes
    // with its close button or Escape. In a window smaller than the page, the notice scrolls.
    TKSheet {
        id: deviceLimit
        objectName: "deviceLimitSheet"
        title: root.viewModel?.deviceLimitTitle ?? ""
        implicitWidth: root.width
        implicitHeight: root.height
        windowMargin: 0
        padding: 0
        dim: false
        visible: root.viewModel?.isDeviceLimitViewPresented ?? false
        onCancelRequested: root.viewModel.isDeviceLimitViewPresented = false
        background: TKWindowGround {
            color: TKColor.backgroundMedium
        }

        // The notice is drawn for 720 x 620; in this window its picture is smaller.
        DeviceLimitView {
            objectName: "deviceLimitNotice"
            width: parent.width
            height: root.height
            imageSize: 132
            viewModel: root.viewModel
        }
    }

    ErrorAlert {
        presenter: root.viewModel?.errorAlert ?? null
        buttonTitle: "OK"
    }

    // With the address filled in, the password is what is left to type.
    Component.onCompleted: (email.text === "" ? email : password).takeFocus()
}
