#pragma once

#include "QSTRepository/Account/User.h"
#include "Quellstay/Common/ShellViewFactory.h"
#include "Quellstay/Shell/QSTActiveView.h"
#include "Quellstay/Shell/WindowHost.h"
#include "Quellstay/SignIn/UrlOpener.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qst {

class ActivityRepositoryProtocol;
class AuthViewModel;
class AuthenticationRepositoryProtocol;
class GoogleSignInClient;
class KeychainRepositoryProtocol;
class SessionState;

// Owner of the one window (720 x 480) in which a signed-out user meets the application: the
// welcome page or the sign-in form. showSignIn() makes a fresh sign-in view model, except while a
// sign-in runs: one runs at a time, and its form comes back as it is, busy. When a sign-in
// succeeds, userDidAuthorize() runs with the user's first name, and the window stays, its form
// busy, until where the sign-in leads is shown: signInLedOn() closes it, another page of the window
// takes the form's place, or endSignedInWait() says on the form why the sign-in could not go on.
// While an account is kept (setSessionState: the kept account, else the report queue's), a
// sign-in whose answer names another account (by the id the service gives) is refused before its
// session is installed, whatever session is held meanwhile: nothing of it is kept, and what the
// kept account holds (its protection, reports and waits) stays as it is. While the service
// refuses the session, the form also says so and fills in the kept account's address. Main
// thread only.
class AuthCoordinator {
public:
    using UserDidAuthorize = std::function<void(const std::string& firstName)>;
    using ActiveViewRecorder = std::function<void(QSTActiveView)>;

    // The repositories, `views` and `google` (may be null) must outlive the coordinator.
    AuthCoordinator(UserDidAuthorize userDidAuthorize, std::unique_ptr<WindowHost> window, ShellViewFactory& views,
        AuthenticationRepositoryProtocol& authRepository, ActivityRepositoryProtocol& activityRepository,
        KeychainRepositoryProtocol& keychainRepository, ActiveViewRecorder setActiveView,
        GoogleSignInClient* google = nullptr, UrlOpener openUrl = systemUrlOpener());
    ~AuthCoordinator();

    // Shows the welcome page in the window (made when there is none) and records welcomeView; the
    // window comes to the front with the keys when the person asked for it (`asked`, as
    // WindowHost::show says). Its "Sign in" shows the sign-in form as the person's request.
    void showWelcome(const PersonRequest& asked = {});
    // The same with a new sign-in form and authView; while a sign-in runs, with its form as it is
    // (the window only raised when it shows it already). A sign-in that succeeds hands the request
    // that started it on to userDidAuthorize() (PersonInput::current() while it runs).
    void showSignIn(const PersonRequest& asked = {});
    // Closes the window and lets it go; nothing without one.
    void closeWindow();
    // Where the last sign-in leads (another window) is shown: the window that waited with its
    // form, busy, closes; so does a form that said why the sign-in could not go on, unless another
    // sign-in runs on it. Nothing otherwise.
    void signInLedOn();
    // The form that waits, busy, after its sign-in is busy no longer: the sign-in leads on in its
    // window, or could not go on, `failure` saying why in the form's alert. Nothing otherwise.
    void endSignedInWait(std::optional<std::string> failure = std::nullopt);
    // The state of the session that the form follows (not owned; none: never refused).
    // Also sets the account check of the account repository.
    void setSessionState(SessionState* session);

    const UserDidAuthorize& userDidAuthorize() const { return userDidAuthorize_; }
    WindowHost& window() { return *window_; }
    // The view model of the last form shown; none before the first showSignIn().
    AuthViewModel* authViewModel() const { return viewModel_.get(); }
    AuthenticationRepositoryProtocol& authRepository() { return authRepository_; }
    ActivityRepositoryProtocol& activityRepository() { return activityRepository_; }
    KeychainRepositoryProtocol& keychainRepository() { return keychainRepository_; }

private:
    // Throws the other account's error when an account is kept and `user` is not it.
    void checkAccount(const User& user) const;
    // The kept account's address, when known.
    std::optional<QString> keptEmail() const;

    UserDidAuthorize userDidAuthorize_;
    std::unique_ptr<WindowHost> window_;
    ShellViewFactory& views_;
    AuthenticationRepositoryProtocol& authRepository_;
    ActivityRepositoryProtocol& activityRepository_;
    KeychainRepositoryProtocol& keychainRepository_;
    ActiveViewRecorder setActiveView_;
    GoogleSignInClient* google_;
    UrlOpener openUrl_;
    SessionState* session_ = nullptr;
    std::unique_ptr<AuthViewModel> viewModel_;
    // Whether the window shows viewModel_'s form (it may have shown the welcome page since).
    bool formShown_ = false;
    // Whether the form says why its sign-in could not go on (endSignedInWait() with a failure).
    bool failureShown_ = false;
    // Callbacks handed out hold this weakly: they do nothing once the coordinator is gone.
    std::shared_ptr<AuthCoordinator*> self_;
};

} // namespace qst
