#pragma once

#include "QSTNetwork/KeychainRepositoryProtocol.h"
#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Account/AuthAPIClientProtocol.h"
#include "QSTRepository/Account/AuthenticationRepositoryProtocol.h"
#include "QSTRepository/Account/HostDescription.h"
#include "QSTRepository/Account/PushMessagingClientProtocol.h"
#include "QSTRepository/Account/UserRepositoryProtocol.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qst {

// Owns the signed-in session: the one place that installs the access token (sign-in, restore) and
// ends it (log-out). It keeps none of its own: the access token lives in the network client (for
// requests) and in the keychain (across launches), the current user in the user repository. Building one hands the
// keychain's device identifier to the network client. The keychain is written on a thread of its
// own.
//
// Neither the access token nor the push token is ever logged or printed: the push registration
// prints two progress lines on `out`, naming the push token by its fingerprint only, and the push
// token it fetched is registered with the SecretRedactor, so that any log record or printed line
// that carries it shows it masked.
class AuthenticationRepository final : public AuthenticationRepositoryProtocol {
public:
    // A repository over an authentication client of its own on `network`; `host` describes this
    // machine to sign-in and sign-up.
    AuthenticationRepository(NetworkClientProtocol& network, UserRepositoryProtocol& userRepository,
        KeychainRepositoryProtocol& keychainRepository, PushMessagingClientProtocol& pushMessaging,
        HostDescription host = {}, std::ostream* out = nullptr);
    AuthenticationRepository(std::unique_ptr<AuthAPIClientProtocol> client, NetworkClientProtocol& network,
        UserRepositoryProtocol& userRepository, KeychainRepositoryProtocol& keychainRepository,
        PushMessagingClientProtocol& pushMessaging, std::ostream* out = nullptr);
    ~AuthenticationRepository() override;

    QCoro::Task<User> signIn(std::string email, std::string password, bool isGoogle,
        std::optional<std::string> googleIdToken = std::nullopt) override;
    QCoro::Task<User> signUp(std::string email, std::string password, bool isGoogle, std::string firstName,
        std::string lastName, std::string deviceId, std::optional<std::string> googleIdToken = std::nullopt) override;
    QCoro::Task<bool> checkUniqueEmail(std::string email) override;
    QCoro::Task<User> socialSignIn(std::string token, std::string deviceId) override;
    QCoro::Task<void> sendResetPasswordEmail(std::string email) override;
    void setAccountCheck(AccountCheck check) override;
    std::optional<SignedInSession> lastSignIn() const override { return lastSignIn_; }
    bool restoreSession() override;
    void restoreSession(const std::string& storedToken) override;
    void holdSessionUntilNamed() override;
    QCoro::Task<User> refreshUser(std::optional<std::string> accountId = std::nullopt) override;
    QCoro::Task<void> registerPushToken() override;
    QCoro::Task<void> logOut() override;
    bool isSessionKept() const override { return sessionKept_; }

    // A short, stable fingerprint that names a push token in printed lines without giving it
    // away: "sha256:" and the first 8 hex digits of the token's SHA-256 digest.
    static std::string pushTokenFingerprint(std::string_view token);

private:
    // The steps after a successful sign-in, in this order: the access token to the network client
    // and to the keychain, the user as the current user, the push token registration.
    QCoro::Task<User> installSession(UserResponse response);
    // Runs `write` on the keychain writer's thread and ends when it has run, with its outcome
    // (false when it threw). Writes run one at a time in the order given, so that a log-out's
    // removal and the next sign-in's token never cross, and a slow or locked keyring never holds
    // up the main thread.
    QCoro::Task<bool> writeKeychain(std::function<bool()> write);
    // After a log-out whose token stayed: removes it on the writer's thread whenever the keychain
    // may have become readable, until it is gone; the watch then goes.
    void retryRemovalWhenReadable();
    // One retry, on the writer's thread; a retry that throws counts as a removal that failed.
    void retryRemoval();
    // `write`'s outcome; false, logged, when it throws.
    static bool guardedKeychainWrite(const std::function<bool()>& write);
    // Steps resume when a request or a keychain write ends, which may be after this repository has
    // gone. A step takes `presence()` before it waits and calls `ensurePresent` after: once the
    // repository has gone, the step ends there with an error, touching nothing of it.
    QPointer<QObject> presence() { return &watchOwner_; }
    static void ensurePresent(const QPointer<QObject>& presence);

    std::unique_ptr<AuthAPIClientProtocol> client_;
    NetworkClientProtocol& network_;
    UserRepositoryProtocol& userRepository_;
    KeychainRepositoryProtocol& keychainRepository_;
    PushMessagingClientProtocol& pushMessaging_;
    std::ostream& out_;
    // The push token registered with the SecretRedactor; none before the first.
    std::optional<std::string> pushToken_;
    bool sessionKept_ = true;
    AccountCheck accountCheck_;
    std::optional<SignedInSession> lastSignIn_;
    // Hears the keychain while the token of an ended session waits to be removed; let go once it
    // is gone, on this repository's thread, through `watchOwner_`.
    std::shared_ptr<void> removalWatch_;
    // Lives as long as the repository: see presence().
    QObject watchOwner_;
    // One thread, so that writes keep their order; last, so that it ends (waiting for its
    // writes) before the rest goes.
    QThreadPool keychainWriter_;
};

} // namespace qst
