#pragma once

#include "Quellstay/Shell/QSTActiveView.h"
#include "Quellstay/Shell/ShellViewFactory.h"
#include "Quellstay/Shell/WindowHost.h"

#include <functional>
#include <memory>
#include <string>

namespace qst {

class ActivityRepositoryProtocol;
class AuthenticationRepositoryProtocol;
class KeychainRepositoryProtocol;

// Owner of the welcome and sign-in window (720 x 480). The sign-in screens run
// userDidAuthorize() after a successful sign-in, once they have closed the window. Main thread
// only.
class AuthCoordinator {
public:
    using UserDidAuthorize = std::function<void(const std::string& userId)>;
    using ActiveViewRecorder = std::function<void(QSTActiveView)>;

    // The repositories and `views` must outlive the coordinator.
    AuthCoordinator(UserDidAuthorize userDidAuthorize, std::unique_ptr<WindowHost> window, ShellViewFactory& views,
        AuthenticationRepositoryProtocol& authRepository, ActivityRepositoryProtocol& activityRepository,
        KeychainRepositoryProtocol& keychainRepository, ActiveViewRecorder setActiveView);

    // Shows the welcome page in the window (made when there is none), records welcomeView and
    // brings the window to the front.
    void showWelcome();
    // The same with the sign-in page and authView.
    void showSignIn();
    // Closes the window and lets it go; nothing without one.
    void closeWindow();

    const UserDidAuthorize& userDidAuthorize() const { return userDidAuthorize_; }
    WindowHost& window() { return *window_; }
    AuthenticationRepositoryProtocol& authRepository() { return authRepository_; }
    ActivityRepositoryProtocol& activityRepository() { return activityRepository_; }
    KeychainRepositoryProtocol& keychainRepository() { return keychainRepository_; }

private:
    UserDidAuthorize userDidAuthorize_;
    std::unique_ptr<WindowHost> window_;
    ShellViewFactory& views_;
    AuthenticationRepositoryProtocol& authRepository_;
    ActivityRepositoryProtocol& activityRepository_;
    KeychainRepositoryProtocol& keychainRepository_;
    ActiveViewRecorder setActiveView_;
};

} // namespace qst
