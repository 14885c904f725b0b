#pragma once

#include "Quellstay/Main/RemoteNotificationRegistrar.h"

namespace qst {

// Where the desktop has no remote-notification service (Linux): never registered, and the
// authorisation request fails, so that the registration ends quietly. Partners' decisions reach
// the device through RestrictRequestPoller instead.
class UnavailableRemoteNotificationRegistrar final : public RemoteNotificationRegistrar {
public:
    static constexpr const char* kMessage = "Remote notifications are unavailable on this desktop";

    bool isRegisteredForRemoteNotifications() const override { return false; }
    QCoro::Task<bool> requestAuthorization() override;
    void registerForRemoteNotifications() override { }
};

} // namespace qst
