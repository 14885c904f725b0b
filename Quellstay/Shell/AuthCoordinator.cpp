#include "Quellstay/Shell/AuthCoordinator.h"

namespace qst {

AuthCoordinator::AuthCoordinator(UserDidAuthorize userDidAuthorize, std::unique_ptr<WindowHost> window,
    ShellViewFactory& views, AuthenticationRepositoryProtocol& authRepository,
    ActivityRepositoryProtocol& activityRepository, KeychainRepositoryProtocol& keychainRepository,
    ActiveViewRecorder setActiveView)
    : userDidAuthorize_(std::move(userDidAuthorize)),
      window_(std::move(window)),
      views_(views),
      authRepository_(authRepository),
      activityRepository_(activityRepository),
      keychainRepository_(keychainRepository),
      setActiveView_(std::move(setActiveView))
{
}

void AuthCoordinator::showWelcome()
{
    window_->show(views_.welcomePage());
    setActiveView_(QSTActiveView::welcomeView);
}

void AuthCoordinator::showSignIn()
{
    window_->show(views_.signInPage());
    setActiveView_(QSTActiveView::authView);
}

void AuthCoordinator::closeWindow()
{
    window_->close();
}

} // namespace qst
