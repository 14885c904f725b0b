#pragma once

#include "QSTRepository/Account/PushMessagingClientProtocol.h"

namespace qst {

// The push-messaging client on Linux, where no push service reaches a desktop application: it
// never has a registration token, and a token request fails at once with PushMessagingError, so
// that sign-in and start-up take their no-token path without waiting. Device tokens are ignored
// and the token handler is never run.
class LinuxPushMessagingClient final : public PushMessagingClientProtocol {
public:
    static constexpr const char* kUnavailable
        = "Push messaging is not available on Linux: there is no push service to give a registration token";

    void setDeviceToken(const QByteArray& deviceToken) override;
    std::optional<std::string> currentRegistrationToken() const override;
    QCoro::Task<std::string> fetchRegistrationToken() override;
    void setRegistrationTokenHandler(std::function<void()> handler) override;
};

} // namespace qst
