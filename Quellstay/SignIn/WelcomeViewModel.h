#pragma once

#include "Quellstay/SignIn/OnboardingStrings.h"
#include "Quellstay/SignIn/UrlOpener.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace qst {

// The welcome page's logic: "Sign in" runs the page's callback (nothing without one) once its
// handler has returned, as the request that pressed it (PersonInput::current()), "Create an
// account" opens the web application, where accounts are made; the page stays as it is. Main
// thread only.
class WelcomeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sign-in coordinator makes the welcome page's view model")
    Q_PROPERTY(QString signInButton READ signInButton CONSTANT)
    Q_PROPERTY(QString createAnAccountButton READ createAnAccountButton CONSTANT)

public:
    WelcomeViewModel(OnboardingStrings strings, std::function<void()> onSignInTapped,
        UrlOpener openUrl = systemUrlOpener(), QObject* parent = nullptr);

    QString signInButton() const { return QString::fromStdString(strings_.signInButton); }
    QString createAnAccountButton() const { return QString::fromStdString(strings_.createAnAccountButton); }

    Q_INVOKABLE void signIn();
    Q_INVOKABLE void createAccount();

private:
    OnboardingStrings strings_;
    std::function<void()> onSignInTapped_;
    UrlOpener openUrl_;
};

} // namespace qst
