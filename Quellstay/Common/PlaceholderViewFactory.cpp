#include "Quellstay/Common/PlaceholderViewFactory.h"

namespace qst {

QUrl PlaceholderViewFactory::placeholderPageUrl()
{
    // The page is one of the shell's views.
    return QUrl(QStringLiteral("qrc:/Quellstay/Shell/PlaceholderPage.qml"));
}

ShellPage PlaceholderViewFactory::placeholder(const char* title, QSize size)
{
    const QString text = QString::fromUtf8(title);
    return ShellPage { placeholderPageUrl(), { { QStringLiteral("title"), text } }, size, text };
}

ShellPage PlaceholderViewFactory::welcomePage(std::function<void()>)
{
    return placeholder(kWelcomeTitle, kWelcomeSize);
}

ShellPage PlaceholderViewFactory::signInPage(AuthViewModel&)
{
    return placeholder(kSignInTitle, kWelcomeSize);
}

ShellPage PlaceholderViewFactory::permissionsPage(std::function<void()>)
{
    return placeholder(kPermissionsTitle, kPermissionsSize);
}

ShellPage PlaceholderViewFactory::mainPage()
{
    return placeholder(kMainTitle, kMainSize);
}

} // namespace qst
