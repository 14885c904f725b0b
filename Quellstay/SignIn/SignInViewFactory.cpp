#include "Quellstay/SignIn/SignInViewFactory.h"

#include "QSTShared/Log.h"
#include "Quellstay/SignIn/AuthViewModel.h"
#include "Quellstay/SignIn/PermissionsViewModel.h"
#include "Quellstay/SignIn/WelcomeViewModel.h"

namespace qst {

namespace {

// Lets a page's view model go once the handler that replaced the page has returned.
template <typename T> void replace(std::unique_ptr<T>& held, std::unique_ptr<T> made)
{
    if (held) {
        held.release()->deleteLater();
    }
    held = std::move(made);
}

} // namespace

QUrl SignInViewFactory::welcomePageUrl()
{
    return QUrl(QStringLiteral("qrc:/Quellstay/SignIn/WelcomeView.qml"));
}

QUrl SignInViewFactory::signInPageUrl()
{
    return QUrl(QStringLiteral("qrc:/Quellstay/SignIn/AuthView.qml"));
}

QUrl SignInViewFactory::permissionsPageUrl()
{
    return QUrl(QStringLiteral("qrc:/Quellstay/SignIn/PermissionsView.qml"));
}

SignInViewFactory::SignInViewFactory(UrlOpener openUrl) : openUrl_(std::move(openUrl))
{
}

SignInViewFactory::~SignInViewFactory() = default;

ShellPage SignInViewFactory::welcomePage(std::function<void()> onSignInTapped)
{
    replace(welcome_,
        std::make_unique<WelcomeViewModel>(
            OnboardingStrings { "Sign in", "Create an account" }, std::move(onSignInTapped), openUrl_));
    return ShellPage { welcomePageUrl(), { { QStringLiteral("viewModel"), QVariant::fromValue(welcome_.get()) } },
        kWelcomeSize, QString::fromLatin1(kWelcomeTitle) };
}

ShellPage SignInViewFactory::signInPage(AuthViewModel& viewModel)
{
    return ShellPage { signInPageUrl(), { { QStringLiteral("viewModel"), QVariant::fromValue(&viewModel) } },
        kWelcomeSize, QString::fromLatin1(kSignInTitle) };
}

ShellPage SignInViewFactory::permissionsPage(std::function<void()> onNext)
{
    if (!permissions_) {
        QST_LOG_ERROR("The permissions page has no permissions manager; showing a plain page");
        return placeholders_.permissionsPage(std::move(onNext));
    }
    replace(permissionsPage_, std::make_unique<PermissionsViewModel>(*permissions_, std::move(onNext)));
    return ShellPage { permissionsPageUrl(),
        { { QStringLiteral("viewModel"), QVariant::fromValue(permissionsPage_.get()) } }, kPermissionsSize,
        QString::fromLatin1(kPermissionsTitle) };
}

ShellPage SignInViewFactory::mainPage()
{
    return placeholders_.mainPage();
}

} // namespace qst
