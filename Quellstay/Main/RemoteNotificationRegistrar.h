#pragma once

#include <QCoro/QCoroTask>

namespace qst {

// The system's registration for remote notifications, as the main window's push registration
// uses it. The device token, or the failure, reaches the application delegate afterwards.
class RemoteNotificationRegistrar {
public:
    virtual ~RemoteNotificationRegistrar() = default;

    virtual bool isRegisteredForRemoteNotifications() const = 0;
    // Asks the user to allow alerts, sounds and badges: false when refused. Fails when the
    // request itself fails.
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Asks the system for a device token for badges, sounds and alerts.
    virtual void registerForRemoteNotifications() = 0;
};

} // namespace qst
