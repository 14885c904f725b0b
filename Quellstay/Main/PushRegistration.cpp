#include "Quellstay/Main/PushRegistration.h"

#include "QSTShared/Log.h"
#include "Quellstay/Main/RemoteNotificationRegistrar.h"

#include <QPointer>

namespace qst {

PushRegistration::PushRegistration(RemoteNotificationRegistrar& registrar, InstallHandOver installHandOver,
    std::function<QCoro::Task<void>()> registerPushToken, QObject* parent)
    : QObject(parent),
      registrar_(registrar),
      installHandOver_(std::move(installHandOver)),
      registerPushToken_(std::move(registerPushToken))
{
}

void PushRegistration::registerRemoteNotification()
{
    if (registrar_.isRegisteredForRemoteNotifications()) {
        return;
    }
    auto task = run();
}

QCoro::Task<void> PushRegistration::run()
{
    QPointer<PushRegistration> self(this);
    bool granted = false;
    try {
        granted = co_await registrar_.requestAuthorization();
    } catch (const std::exception& error) {
        QST_LOG_DEBUG("No remote notifications: {}", error.what());
        co_return;
    }
    if (!self || !granted) {
        co_return;
    }
    const std::uint64_t attempt = ++attempts_;
    openWait_ = attempt;
    TokenReceived onToken = [self, attempt](const QByteArray& deviceToken) {
        if (!self || self->openWait_ != attempt) {
            return;
        }
        self->openWait_ = 0;
        if (deviceToken.isEmpty()) {
            return;
        }
        auto send = self->sendToken();
    };
    ErrorReceived onError = [self, attempt](const std::string& error) {
        if (!self || self->openWait_ != attempt) {
            return;
        }
        self->openWait_ = 0;
        QST_LOG_DEBUG("Registering for remote notifications failed: {}", error);
    };
    if (installHandOver_) {
        installHandOver_(std::move(onToken), std::move(onError));
    }
    registrar_.registerForRemoteNotifications();
}

QCoro::Task<void> PushRegistration::sendToken()
{
    if (!registerPushToken_) {
        co_return;
    }
    try {
        co_await registerPushToken_();
    } catch (const std::exception& error) {
        QST_LOG_DEBUG("The push token was not sent: {}", error.what());
    }
}

} // namespace qst
