#include "QSTPlatform/linux/LinuxPushMessagingClient.h"

#include "QSTRepository/Account/PushMessagingError.h"

namespace qst {

void LinuxPushMessagingClient::setDeviceToken(const QByteArray& deviceToken)
{
    static_cast<void>(deviceToken);
}

std::optional<std::string> LinuxPushMessagingClient::currentRegistrationToken() const
{
    return std::nullopt;
}

QCoro::Task<std::string> LinuxPushMessagingClient::fetchRegistrationToken()
{
    throw PushMessagingError(kUnavailable);
    co_return std::string();
}

void LinuxPushMessagingClient::setRegistrationTokenHandler(std::function<void()> handler)
{
    static_cast<void>(handler);
}

} // namespace qst
