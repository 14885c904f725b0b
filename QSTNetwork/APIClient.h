#pragma once

#include "QSTNetwork/KeychainRepositoryProtocol.h"
#include "QSTShared/Clock.h"
#include "QSTShared/Json.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace qst {

class NetworkClient;

// An older client of the service: one partner alert, two activity reports and one trigger
// statistic, each building its own request (token and device id read from the keychain at each
// call) and sending it through the network client's send step. Failures of the send step reach the
// caller unchanged. Two operations print the service's answer (secrets masked) to standard output.
class APIClient {
public:
    // A keychain store for one call; by default a KeychainRepository over the Secret Service.
    using KeychainFactory = std::function<std::unique_ptr<KeychainRepositoryProtocol>()>;
    // The base URL that paths are appended to; by default that of the current environment.
    using BaseUrl = std::function<std::string()>;

    struct Options {
        KeychainFactory keychain;
        BaseUrl baseUrl;
        const Clock* clock = nullptr;
        std::ostream* out = nullptr;
    };

    static constexpr std::int64_t kLaunchActivityType = 1000000005;
    static constexpr std::string_view kLaunchDescription = "The application is launched";

    explicit APIClient(NetworkClient& client);
    APIClient(NetworkClient& client, Options options);

    // POST "/partner-alert" with "device-id".
    QCoro::Task<void> sendPartnerAlert();
    // POST "/activity/activity/new" for "Safari" at `address`, with "device-id".
    QCoro::Task<void> sendSafariLaunchActivity(std::string address);
    // POST "/activity/activity/new" for `application`, with "device-id"; prints the answer.
    QCoro::Task<void> sendAppLaunchActivity(std::string application);
    // POST "/v1/trigger-statistics/OpenApps" for `resourceId`; prints the answer.
    QCoro::Task<void> sendOpenAppsStatistic(std::string resourceId);

    NetworkClient& client() const noexcept { return client_; }

private:
    // The steps of every operation: token, URL, request, headers, body, send, and for two of them
    // the printed answer.
    QCoro::Task<void> send(
        std::string_view path, Json body, bool withDeviceId, bool fixedClientHeaders, bool printAnswer);
    double nowInSeconds() const;

    NetworkClient& client_;
    Options options_;
};

} // namespace qst
