#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace qst {

// The push-messaging client of the platform: it takes the device token of a remote-notification
// registration and gives the registration token under which the service reaches this device.
// Registration tokens are secrets of the device: callers never print or log them whole.
class PushMessagingClientProtocol {
public:
    virtual ~PushMessagingClientProtocol() = default;

    // Hands over the device token that the system reported for this application.
    virtual void setDeviceToken(const QByteArray& deviceToken) = 0;

    // The registration token known right now, if any; never waits.
    virtual std::optional<std::string> currentRegistrationToken() const = 0;

    // Asks for the current registration token and waits for it. Fails with PushMessagingError
    // when none can be had. An answer without a token is the empty text.
    virtual QCoro::Task<std::string> fetchRegistrationToken() = 0;

    // Run, on the thread of the client, each time the registration token changes; replaces an
    // earlier handler. None removes it.
    virtual void setRegistrationTokenHandler(std::function<void()> handler) = 0;
};

} // namespace qst
