#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

namespace qst {

class RemoteNotificationRegistrar;

// The main window's registration for remote notifications, each time its content comes on
// screen: unless the application is registered already, ask the user's permission, wait for the
// device token that the application delegate hands over, and send the push token to the service.
// Every failure ends the attempt quietly; the next showing tries again. Main thread only.
class PushRegistration : public QObject {
    Q_OBJECT
public:
    using TokenReceived = std::function<void(const QByteArray& deviceToken)>;
    using ErrorReceived = std::function<void(const std::string& error)>;
    // Installs the two ends of the wait for the device token where the application delegate
    // calls them (its onTokenReceived and onError).
    using InstallHandOver = std::function<void(TokenReceived, ErrorReceived)>;

    // `registrar` must outlive the registration. `registerPushToken` sends the messaging token
    // (the authentication repository's, which never sends an empty one).
    PushRegistration(RemoteNotificationRegistrar& registrar, InstallHandOver installHandOver,
        std::function<QCoro::Task<void>()> registerPushToken, QObject* parent = nullptr);

    // Starts an attempt in a task of its own and returns at once.
    void registerRemoteNotification();

private:
    QCoro::Task<void> run();
    QCoro::Task<void> sendToken();

    RemoteNotificationRegistrar& registrar_;
    InstallHandOver installHandOver_;
    std::function<QCoro::Task<void>()> registerPushToken_;
    // The attempt whose wait is open; a wait ends at most once.
    std::uint64_t openWait_ = 0;
    std::uint64_t attempts_ = 0;
};

} // namespace qst
