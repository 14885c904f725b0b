#include "QSTRepository/Account/AuthAPIClient.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/SessionError.h"
#include "QSTRepository/Account/AuthURLs.h"
#include "QSTRepository/Account/SegmentedEndpoint.h"

namespace qst {

AuthAPIClient::AuthAPIClient(NetworkClientProtocol& client, HostDescription host)
    : client_(client), host_(host.completed())
{
}

Platform AuthAPIClient::thisDevice() const
{
    const std::string platform = client_.platform();
    const auto clientKind = qstClientFromRawValue(platform);
    if (!clientKind) {
        throw JsonEncodeError("unknown client platform \"" + platform + "\"");
    }
    Platform result;
    result.deviceModelName = host_.modelName();
    result.deviceSpecs.memory = DeviceSpecs::memoryText(host_.physicalMemory());
    result.deviceSpecs.ram = DeviceSpecs::memoryText(host_.physicalMemory());
    result.os = platform;
    result.version = 0;
    result.client = *clientKind;
    return result;
}

QCoro::Task<UserResponse> AuthAPIClient::signIn(
    std::string email, std::string password, bool isGoogle, std::optional<std::string> googleIdToken)
{
    const QUrl url = requireEndpointUrl(AuthURLs::signIn());
    const Json body = JsonWriter()
                          .put("email", email)
                          .put("password", password)
                          .put("isGoogle", isGoogle)
                          .put("idToken", googleIdToken)
                          .put("platform", thisDevice())
                          .take();
    const QByteArray answer = co_await client_.post(url, body, false, true);
    co_return decodeJson<UserResponse>(answer);
}

QCoro::Task<UserResponse> AuthAPIClient::signUp(std::string email, std::string password, bool isGoogle,
    std::string firstName, std::string lastName, std::string deviceId, std::optional<std::string> googleIdToken)
{
    const QUrl url = requireEndpointUrl(AuthURLs::signUp());
    const Json device = JsonWriter().put("deviceId", deviceId).put("platform", thisDevice()).take();
    const Json body = JsonWriter()
                          .put("email", email)
                          .put("firstName", firstName)
                          .put("lastName", lastName)
                          .put("timeZone", host_.timeZoneId())
                          .put("password", password)
                          .put("isGoogle", isGoogle)
                          .put("idToken", googleIdToken)
                          .put("device", device)
                          .take();
    const QByteArray answer = co_await client_.post(url, body, false, false);
    co_return decodeJson<UserResponse>(answer);
}

QCoro::Task<bool> AuthAPIClient::checkUniqueEmail(std::string email)
{
    const QUrl url = requireEndpointUrl(AuthURLs::checkUniqueEmail());
    const Json body = JsonWriter().put("email", email).take();
    try {
        co_await client_.post(url, body, false, false);
    } catch (const SessionError& error) {
        if (error.message() == kUserAlreadyExists) {
            co_return false;
        }
        throw;
    }
    co_return true;
}

QCoro::Task<void> AuthAPIClient::sendResetPasswordEmail(std::string email)
{
    const QUrl url = requireSegmentedUrl(AuthURLs::sendResetPasswordEmail(email));
    co_await client_.post(url, std::nullopt, false, false);
}

QCoro::Task<UserResponse> AuthAPIClient::socialSignIn(std::string token, std::string deviceId)
{
    const QUrl url = requireEndpointUrl(AuthURLs::socialSignIn());
    const Json device = JsonWriter().put("deviceId", deviceId).put("platform", thisDevice()).take();
    const Json body = JsonWriter()
                          .put("token", token)
                          .put("provider", std::string_view("apple"))
                          .put("timeZone", host_.timeZoneId())
                          .put("device", device)
                          .take();
    const QByteArray answer = co_await client_.post(url, body, false, true);
    co_return decodeJson<UserResponse>(answer);
}

void AuthAPIClient::setAuthToken(std::string token)
{
    client_.setAuthToken(std::move(token));
}

QCoro::Task<void> AuthAPIClient::sendNotificationToken(std::string notificationToken)
{
    const QUrl url = requireSegmentedUrl(AuthURLs::notificationToken(client_.getDeviceId()));
    const Json body = JsonWriter().put("notificationToken", notificationToken).take();
    co_await client_.put(url, body, true, false);
}

QCoro::Task<User> AuthAPIClient::fetchUserInfo()
{
    const QUrl url = requireEndpointUrl(AuthURLs::userInfo());
    const QByteArray answer = co_await client_.get(url, true, false);
    co_return decodeJson<User>(answer);
}

} // namespace qst
