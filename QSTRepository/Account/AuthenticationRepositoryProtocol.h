#pragma once

#include "QSTRepository/Account/User.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qst {

// The signed-in session as the rest of the application holds it: sign-in and sign-up, the
// e-mail check, the restore of a stored session, the refresh of the user record and the
// registration of the push token.
class AuthenticationRepositoryProtocol {
public:
    virtual ~AuthenticationRepositoryProtocol() = default;

    // Called with the user that a sign-in's answer names, before its session is installed; it
    // throws to refuse that session, which is then not installed, and the caller gets its error.
    using AccountCheck = std::function<void(const User&)>;

    // Each of the three signs in through the service and, on success, installs the session: the
    // access token to the network client and the keychain, the user as the current user, then the
    // push token registration. The account check (setAccountCheck) comes first. A failure installs
    // nothing and reaches the caller unchanged.
    virtual QCoro::Task<User> signIn(
        std::string email, std::string password, bool isGoogle, std::optional<std::string> googleIdToken = std::nullopt)
        = 0;
    virtual QCoro::Task<User> signUp(std::string email, std::string password, bool isGoogle, std::string firstName,
        std::string lastName, std::string deviceId, std::optional<std::string> googleIdToken = std::nullopt)
        = 0;
    // True when the address is still free.
    virtual QCoro::Task<bool> checkUniqueEmail(std::string email) = 0;
    virtual QCoro::Task<User> socialSignIn(std::string token, std::string deviceId) = 0;
    virtual QCoro::Task<void> sendResetPasswordEmail(std::string email) = 0;
    // The check of the account that a sign-in's answer names (none: every account is taken).
    virtual void setAccountCheck(AccountCheck check) = 0;

    // The session that the last sign-in of this run installed (the network client's authSession()
    // from the moment its token was handed over) and the user its answer named.
    struct SignedInSession {
        std::uint64_t session = 0;
        User user;
    };
    // None before the first sign-in; the session named may be held no longer (a later sign-in, a
    // restored session or a log-out replaced it).
    virtual std::optional<SignedInSession> lastSignIn() const { return std::nullopt; }
    // Hands a stored access token to the network client; true when the keychain held one (the
    // empty text counts). Does not ask the service whether it is still valid.
    virtual bool restoreSession() = 0;
    // Hands an access token that the caller has just read from the keychain to the network client,
    // without asking the keychain again.
    virtual void restoreSession(const std::string& storedToken) = 0;
    // Until refreshUser() has had the service name the account of the session held now, nothing but
    // that refresh goes with it: the network client holds every other request of it (see
    // NetworkClientProtocol::holdSession), and lets them go once the expected account is named.
    virtual void holdSessionUntilNamed() { }
    // Fetches the user record, makes it the current user, registers the push token and makes the
    // record the current user once more, so that observers hear it twice. With `accountId`, the
    // record must be that account's: another account's throws ForeignSessionError, and nothing of
    // it is taken in (no current user, no push registration). The account named (as expected) lets
    // the requests held for the session go.
    virtual QCoro::Task<User> refreshUser(std::optional<std::string> accountId = std::nullopt) = 0;
    // Ends the session: the access token leaves the keychain and the network client (which stops
    // masking it in logs), so that no later request carries it. The caller first ends or lets
    // finish every request of the session. The keychain is written off the main thread; the task
    // ends once the token is gone from both. A keychain that cannot remove it now (locked, slow)
    // still ends the session for good: no launch resumes it, and the token is removed as soon as
    // the keychain answers.
    virtual QCoro::Task<void> logOut() = 0;
    // False after a sign-in whose token the keychain did not take: the session holds in this run
    // only, and the next launch asks the person to sign in again.
    virtual bool isSessionKept() const { return true; }
    // Sends the push-messaging client's registration token to the service. Completes normally in
    // every case; a missing or empty token sends nothing.
    virtual QCoro::Task<void> registerPushToken() = 0;
};

} // namespace qst
