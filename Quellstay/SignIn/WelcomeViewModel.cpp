#include "Quellstay/SignIn/WelcomeViewModel.h"

#include "QSTShared/SharedStrings.h"

namespace qst {

WelcomeViewModel::WelcomeViewModel(
    OnboardingStrings strings, std::function<void()> onSignInTapped, UrlOpener openUrl, QObject* parent)
    : QObject(parent),
      strings_(std::move(strings)),
      onSignInTapped_(std::move(onSignInTapped)),
      openUrl_(std::move(openUrl))
{
}

void WelcomeViewModel::signIn()
{
    if (onSignInTapped_) {
        onSignInTapped_();
    }
}

void WelcomeViewModel::createAccount()
{
    if (openUrl_) {
        openUrl_(QUrl(QString::fromUtf8(SharedStrings::webAppURL.data(), qsizetype(SharedStrings::webAppURL.size()))));
    }
}

} // namespace qst
