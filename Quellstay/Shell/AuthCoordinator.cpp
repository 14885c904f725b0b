#include "Quellstay/Shell/AuthCoordinator.h"

#include "QSTRepository/Account/AuthenticationRepositoryProtocol.h"
#include "QSTShared/Log.h"
#include "QSTToolKit/PersonInput.h"
#include "Quellstay/Common/SessionState.h"
#include "Quellstay/SignIn/AuthViewModel.h"

#include <QTimer>

namespace qst {

AuthCoordinator::AuthCoordinator(UserDidAuthorize userDidAuthorize, std::unique_ptr<WindowHost> window,
    ShellViewFactory& views, AuthenticationRepositoryProtocol& authRepository,
    ActivityRepositoryProtocol& activityRepository, KeychainRepositoryProtocol& keychainRepository,
    ActiveViewRecorder setActiveView, GoogleSignInClient* google, UrlOpener openUrl)
    : userDidAuthorize_(std::move(userDidAuthorize)),
      window_(std::move(window)),
      views_(views),
      authRepository_(authRepository),
      activityRepository_(activityRepository),
      keychainRepository_(keychainRepository),
      setActiveView_(std::move(setActiveView)),
      google_(google),
      openUrl_(std::move(openUrl)),
      self_(std::make_shared<AuthCoordinator*>(this))
{
}

AuthCoordinator::~AuthCoordinator()
{
    *self_ = nullptr;
    if (session_) {
        authRepository_.setAccountCheck({});
    }
}

void AuthCoordinator::setSessionState(SessionState* session)
{
    session_ = session;
    if (!session_) {
        authRepository_.setAccountCheck({});
        return;
    }
    authRepository_.setAccountCheck([this](const User& user) { checkAccount(user); });
}

void AuthCoordinator::checkAccount(const User& user) const
{
    if (!session_) {
        return;
    }
    // While an account is kept, its session, reports and waits are that account's, whether the
    // session held now is refused, another sign-in's, or none: only that account may take them.
    // The service names the account; the kept one is known by its id, whatever its address is now.
    const std::optional<std::string> kept = session_->keptAccountId();
    if (!kept || *kept == user.id) {
        return;
    }
    QST_LOG_WARNING("A sign-in as another account than the kept one was not taken: nothing of it is kept");
    throw AuthViewModel::otherAccountError(keptEmail());
}

std::optional<QString> AuthCoordinator::keptEmail() const
{
    if (const std::optional<SessionAccount> account = session_ ? session_->account() : std::nullopt) {
        return QString::fromStdString(account->email);
    }
    return std::nullopt;
}

void AuthCoordinator::showWelcome(const PersonRequest& asked)
{
    std::weak_ptr<AuthCoordinator*> weak = self_;
    // A sign-in that waited in the window has led here.
    endSignedInWait();
    formShown_ = false;
    window_->show(views_.welcomePage([weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->showSignIn(PersonInput::current());
        }
    }),
        asked);
    setActiveView_(QSTActiveView::welcomeView);
}

void AuthCoordinator::showSignIn(const PersonRequest& asked)
{
    if (viewModel_ && viewModel_->isLoading()) {
        // One sign-in at a time: its form comes back as it is, busy, and no other is made.
        if (formShown_ && window_->isOpen()) {
            window_->raise(asked);
        } else {
            formShown_ = window_->show(views_.signInPage(*viewModel_), asked);
        }
        setActiveView_(QSTActiveView::authView);
        return;
    }
    std::weak_ptr<AuthCoordinator*> weak = self_;
    auto success = [weak](const std::string& firstName) {
        const auto self = weak.lock();
        if (!self || !*self) {
            return;
        }
        AuthCoordinator& coordinator = **self;
        if (!coordinator.userDidAuthorize_) {
            // Nothing leads on from here.
            coordinator.closeWindow();
            return;
        }
        // The window stays, its form busy, until where the sign-in leads is shown.
        coordinator.failureShown_ = false;
        coordinator.userDidAuthorize_(firstName);
    };
    auto made = std::make_unique<AuthViewModel>(
        authRepository_, activityRepository_, keychainRepository_, google_, std::move(success), openUrl_);
    if (session_ && session_->isRefused()) {
        made->setRefusedSession(keptEmail());
    } else if (session_ && session_->keptAccountId()) {
        made->setAccountKept(keptEmail());
    }
    if (viewModel_) {
        // Let go after the handler that replaced it has returned: the old page may still hold it.
        viewModel_.release()->deleteLater();
    }
    viewModel_ = std::move(made);
    formShown_ = window_->show(views_.signInPage(*viewModel_), asked);
    setActiveView_(QSTActiveView::authView);
}

void AuthCoordinator::closeWindow()
{
    endSignedInWait();
    formShown_ = false;
    failureShown_ = false;
    window_->close();
}

void AuthCoordinator::signInLedOn()
{
    if (!viewModel_) {
        return;
    }
    const bool waits = viewModel_->viewState() == AuthViewModel::ViewState::signedIn;
    // A form that said why its sign-in could not go on goes too, unless another sign-in runs on it.
    if (waits || (failureShown_ && !viewModel_->isLoading())) {
        closeWindow();
    }
}

void AuthCoordinator::endSignedInWait(std::optional<std::string> failure)
{
    if (!viewModel_ || viewModel_->viewState() != AuthViewModel::ViewState::signedIn) {
        return;
    }
    failureShown_ = failure.has_value();
    viewModel_->endSignIn(std::move(failure));
}

} // namespace qst
