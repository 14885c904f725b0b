#include "Quellstay/SignIn/WelcomeViewModel.h"

#include "QSTShared/SharedStrings.h"
#include "QSTToolKit/PersonInput.h"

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
    // Later, from the event loop: the sign-in page replaces this page, which must not be
    // destroyed inside its own button's handler. It answers the request that asked for it.
    QMetaObject::invokeMethod(
        this,
        [this, asked = PersonInput::current()] {
            if (onSignInTapped_) {
                const PersonInput::Scope answering(asked);
                onSignInTapped_();
            }
        },
        Qt::QueuedConnection);
}

void WelcomeViewModel::createAccount()
{
    if (openUrl_) {
        openUrl_(QUrl(QString::fromUtf8(SharedStrings::webAppURL.data(), qsizetype(SharedStrings::webAppURL.size()))));
    }
}

} // namespace qst
