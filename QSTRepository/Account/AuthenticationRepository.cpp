#include "QSTRepository/Account/AuthenticationRepository.h"

#include "QSTNetwork/ConsolePrinter.h"
#include "QSTNetwork/EndpointUrl.h"
#include "QSTRepository/Account/AuthAPIClient.h"
#include "QSTRepository/Account/AuthURLs.h"
#include "QSTRepository/Account/ForeignSessionError.h"
#include "QSTShared/Log.h"
#include "QSTShared/SecretRedactor.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QtConcurrent/QtConcurrentRun>

#include <iostream>
#include <stdexcept>

namespace qst {

AuthenticationRepository::AuthenticationRepository(NetworkClientProtocol& network,
    UserRepositoryProtocol& userRepository, KeychainRepositoryProtocol& keychainRepository,
    PushMessagingClientProtocol& pushMessaging, HostDescription host, std::ostream* out)
    : AuthenticationRepository(std::make_unique<AuthAPIClient>(network, std::move(host)), network, userRepository,
        keychainRepository, pushMessaging, out)
{
}

AuthenticationRepository::AuthenticationRepository(std::unique_ptr<AuthAPIClientProtocol> client,
    NetworkClientProtocol& network, UserRepositoryProtocol& userRepository,
    KeychainRepositoryProtocol& keychainRepository, PushMessagingClientProtocol& pushMessaging, std::ostream* out)
    : client_(std::move(client)),
      network_(network),
      userRepository_(userRepository),
      keychainRepository_(keychainRepository),
      pushMessaging_(pushMessaging),
      out_(out ? *out : std::cout)
{
    keychainWriter_.setMaxThreadCount(1);
    // From now on every request that asks for it carries this device's identifier.
    network.setDeviceId(keychainRepository_.getDeviceId());
}

AuthenticationRepository::~AuthenticationRepository()
{
    // No retry is started from here on; the writer then ends what it runs.
    removalWatch_.reset();
    if (pushToken_) {
        SecretRedactor::forgetSecret(*pushToken_);
    }
}

std::string AuthenticationRepository::pushTokenFingerprint(std::string_view token)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(token.data(), static_cast<qsizetype>(token.size())), QCryptographicHash::Sha256);
    return "sha256:" + digest.toHex().left(8).toStdString();
}

void AuthenticationRepository::setAccountCheck(AccountCheck check)
{
    accountCheck_ = std::move(check);
}

void AuthenticationRepository::ensurePresent(const QPointer<QObject>& presence)
{
    if (!presence) {
        throw std::runtime_error("The step ended after its account repository had gone");
    }
}

QCoro::Task<User> AuthenticationRepository::installSession(UserResponse response)
{
    // The account that the service names decides, before anything of the session is kept.
    if (accountCheck_) {
        accountCheck_(response.user);
    }
    client_->setAuthToken(response.token.id);
    // The session and the account its answer named, bound now: later steps wait, and another
    // session may replace this one meanwhile.
    lastSignIn_ = SignedInSession { network_.authSession(), response.user };
    std::function<bool()> save
        = [&keychain = keychainRepository_, token = response.token.id] { return keychain.saveAccessToken(token); };
    const QPointer<QObject> present = presence();
    const bool kept = co_await writeKeychain(std::move(save));
    ensurePresent(present);
    sessionKept_ = kept;
    if (!sessionKept_) {
        QST_LOG_ERROR("🔑 Signed in, but the keychain did not keep the session: it holds in this run only");
    }
    userRepository_.setCurrentUser(response.user);
    co_await registerPushToken();
    co_return std::move(response.user);
}

QCoro::Task<User> AuthenticationRepository::signIn(
    std::string email, std::string password, bool isGoogle, std::optional<std::string> googleIdToken)
{
    const QPointer<QObject> present = presence();
    UserResponse response
        = co_await client_->signIn(std::move(email), std::move(password), isGoogle, std::move(googleIdToken));
    ensurePresent(present);
    User user = co_await installSession(std::move(response));
    co_return user;
}

QCoro::Task<User> AuthenticationRepository::signUp(std::string email, std::string password, bool isGoogle,
    std::string firstName, std::string lastName, std::string deviceId, std::optional<std::string> googleIdToken)
{
    const QPointer<QObject> present = presence();
    UserResponse response = co_await client_->signUp(std::move(email), std::move(password), isGoogle,
        std::move(firstName), std::move(lastName), std::move(deviceId), std::move(googleIdToken));
    ensurePresent(present);
    User user = co_await installSession(std::move(response));
    co_return user;
}

QCoro::Task<bool> AuthenticationRepository::checkUniqueEmail(std::string email)
{
    return client_->checkUniqueEmail(std::move(email));
}

QCoro::Task<User> AuthenticationRepository::socialSignIn(std::string token, std::string deviceId)
{
    const QPointer<QObject> present = presence();
    UserResponse response = co_await client_->socialSignIn(std::move(token), std::move(deviceId));
    ensurePresent(present);
    User user = co_await installSession(std::move(response));
    co_return user;
}

QCoro::Task<void> AuthenticationRepository::sendResetPasswordEmail(std::string email)
{
    return client_->sendResetPasswordEmail(std::move(email));
}

bool AuthenticationRepository::restoreSession()
{
    const std::optional<std::string> token = keychainRepository_.getAccessToken();
    if (!token) {
        return false;
    }
    client_->setAuthToken(*token);
    return true;
}

void AuthenticationRepository::restoreSession(const std::string& storedToken)
{
    client_->setAuthToken(storedToken);
}

void AuthenticationRepository::holdSessionUntilNamed()
{
    QUrl refresh;
    try {
        refresh = requireEndpointUrl(AuthURLs::userInfo());
    } catch (const std::exception&) {
        // No address to ask: the refresh fails before it is sent, and nothing else goes.
    }
    network_.holdSession(refresh);
}

QCoro::Task<void> AuthenticationRepository::logOut()
{
    std::function<bool()> remove = [&keychain = keychainRepository_] { return keychain.deleteAccessToken(); };
    const QPointer<QObject> present = presence();
    const bool removed = co_await writeKeychain(std::move(remove));
    ensurePresent(present);
    network_.clearAuthToken();
    if (!removed) {
        // The keychain keeps the session marked as ended; the token goes once it answers.
        retryRemovalWhenReadable();
    }
}

void AuthenticationRepository::retryRemovalWhenReadable()
{
    if (removalWatch_) {
        return;
    }
    removalWatch_ = keychainRepository_.watchKeyring([this] {
        // In line with the writes: a sign-in's token saved meanwhile is never removed.
        keychainWriter_.start([this] { retryRemoval(); });
    });
}

void AuthenticationRepository::retryRemoval()
{
    KeychainRepositoryProtocol& keychain = keychainRepository_;
    if (!guardedKeychainWrite([&keychain] { return keychain.retryAccessTokenRemoval(); })) {
        // Still there, or the keychain failed: the watch stays for the next chance.
        return;
    }
    QST_LOG_DEBUG("🔑 No token of an ended session is left in the keychain");
    // The watch is let go on the thread that made it; not at all once this repository is gone.
    QMetaObject::invokeMethod(
        &watchOwner_, [this] { removalWatch_.reset(); }, Qt::QueuedConnection);
}

bool AuthenticationRepository::guardedKeychainWrite(const std::function<bool()>& write)
{
    try {
        return write();
    } catch (const std::exception& error) {
        QST_LOG_ERROR("🔑 Writing the keychain failed: {}", error.what());
    } catch (...) {
        QST_LOG_ERROR("🔑 Writing the keychain failed: unknown error");
    }
    return false;
}

QCoro::Task<bool> AuthenticationRepository::writeKeychain(std::function<bool()> write)
{
    QFuture<bool> written
        = QtConcurrent::run(&keychainWriter_, [write = std::move(write)] { return guardedKeychainWrite(write); });
    const bool succeeded = co_await written;
    co_return succeeded;
}

QCoro::Task<User> AuthenticationRepository::refreshUser(std::optional<std::string> accountId)
{
    const QPointer<QObject> present = presence();
    // The answer names the account of the session that the request went with.
    const std::uint64_t session = network_.authSession();
    User user = co_await client_->fetchUserInfo();
    ensurePresent(present);
    if (accountId && user.id != *accountId) {
        throw ForeignSessionError(user.id);
    }
    // The expected account: what waited for it goes (the push registration below among it).
    network_.confirmSession(session);
    userRepository_.setCurrentUser(user);
    co_await registerPushToken();
    ensurePresent(present);
    // Once more, so that observers of the current user hear the record after the registration.
    userRepository_.setCurrentUser(user);
    co_return user;
}

QCoro::Task<void> AuthenticationRepository::registerPushToken()
{
    const QPointer<QObject> present = presence();
    std::string token;
    bool haveToken = false;
    try {
        token = co_await pushMessaging_.fetchRegistrationToken();
        haveToken = true;
    } catch (...) {
        // No token to be had (no push service, or it failed): nothing to send.
        haveToken = false;
    }
    ensurePresent(present);
    if (!haveToken) {
        co_return;
    }
    if (token.empty()) {
        // An empty token would overwrite the good one the service keeps for this device.
        QST_LOG_DEBUG("No push token to send to the API; the service keeps the one it has");
        co_return;
    }
    if (pushToken_ != token) {
        SecretRedactor::registerSecret(token);
        if (pushToken_) {
            SecretRedactor::forgetSecret(*pushToken_);
        }
        pushToken_ = token;
    }

    ConsolePrinter printer(out_, { token });
    printer.line("🚀 Sending a push token to the API: " + pushTokenFingerprint(token));
    std::optional<std::string> failure;
    try {
        co_await client_->sendNotificationToken(token);
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    ensurePresent(present);
    if (failure) {
        printer.line("❌ Failed to send a push token to the API: " + *failure);
    }
}

} // namespace qst
