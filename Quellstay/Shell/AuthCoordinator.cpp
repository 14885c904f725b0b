#include "Quellstay/Shell/AuthCoordinator.h"

#include "QSTRepository/Account/AuthenticationRepositoryProtocol.h"
#include "QSTShared/Log.h"
#include "Quellstay/Common/SessionState.h"
#include "Quellstay/SignIn/AuthViewModel.h"

#include <QTimer>

#include <algorithm>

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
    if (!session_ || !session_->isRefused()) {
        return;
    }
    // The service names the account; the kept one is known by its id, whatever its address is now.
    const std::optional<std::string> kept = session_->keptAccountId();
    if (!kept || *kept == user.id) {
        return;
    }
    QST_LOG_WARNING("A sign-in as another account than the one whose session the service refused was not taken: "
                    "nothing of it is kept");
    std::optional<QString> email;
    if (const std::optional<SessionAccount> account = session_->account()) {
        email = QString::fromStdString(account->email);
    }
    throw AuthViewModel::otherAccountError(email);
}

void AuthCoordinator::showWelcome()
{
    std::weak_ptr<AuthCoordinator*> weak = self_;
    window_->show(views_.welcomePage([weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->showSignIn();
        }
    }));
    setActiveView_(QSTActiveView::welcomeView);
}

void AuthCoordinator::showSignIn()
{
    std::weak_ptr<AuthCoordinator*> weak = self_;
    auto success = [weak](const std::string& firstName) {
        const auto self = weak.lock();
        if (!self || !*self) {
            return;
        }
        AuthCoordinator& coordinator = **self;
        coordinator.closeWindow();
        if (coordinator.userDidAuthorize_) {
            coordinator.userDidAuthorize_(firstName);
        }
    };
    auto made = std::make_unique<AuthViewModel>(
        authRepository_, activityRepository_, keychainRepository_, google_, std::move(success), openUrl_);
    if (session_ && session_->isRefused()) {
        std::optional<QString> email;
        if (const std::optional<SessionAccount> account = session_->account()) {
            email = QString::fromStdString(account->email);
        }
        made->setRefusedSession(std::move(email));
    }
    if (viewModel_) {
        retire(std::move(viewModel_));
    }
    viewModel_ = std::move(made);
    window_->show(views_.signInPage(*viewModel_));
    setActiveView_(QSTActiveView::authView);
}

void AuthCoordinator::retire(std::unique_ptr<AuthViewModel> viewModel)
{
    if (!viewModel->isLoading()) {
        // Let go after the handler that replaced it has returned: the old page may still hold it.
        viewModel.release()->deleteLater();
        return;
    }
    AuthViewModel* raw = viewModel.get();
    QObject::connect(raw, &AuthViewModel::viewStateChanged, raw, [this, raw] {
        if (raw->isLoading()) {
            return;
        }
        const auto found
            = std::find_if(retired_.begin(), retired_.end(), [raw](const auto& kept) { return kept.get() == raw; });
        if (found != retired_.end()) {
            found->release()->deleteLater();
            retired_.erase(found);
        }
    });
    retired_.push_back(std::move(viewModel));
}

void AuthCoordinator::closeWindow()
{
    window_->close();
}

} // namespace qst
