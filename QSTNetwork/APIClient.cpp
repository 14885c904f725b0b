#include "QSTNetwork/APIClient.h"

#include "QSTNetwork/ApiEnv.h"
#include "QSTNetwork/ConsolePrinter.h"
#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/SecretServiceItemStore.h"
#include "QSTNetwork/URLError.h"

#include <iostream>

namespace qst {

namespace {

constexpr int kTimeoutMs = 60'000;

// The records of the request bodies; every key is the field's name and always written.
struct PartnerAlertBody {
    std::string triggerType;
    std::string triggerSituation;
};

struct ActivityModel {
    std::string application;
    std::int64_t type = 0;
    double time = 0; // seconds since 1970, with fraction
    std::string description;
    std::string address;
};

struct InfoModel {
    std::int64_t triggeredCount = 0;
};

struct StatisticModel {
    std::string resourceId;
    double date = 0; // seconds since 1970, with fraction
    InfoModel info;
};

template <typename Model> struct ModelsBody {
    std::vector<Model> models;
};

void to_json(Json& json, const PartnerAlertBody& value)
{
    json = JsonWriter().put("triggerType", value.triggerType).put("triggerSituation", value.triggerSituation).take();
}

void to_json(Json& json, const ActivityModel& value)
{
    json = JsonWriter()
               .put("application", value.application)
               .put("type", value.type)
               .put("time", value.time)
               .put("description", value.description)
               .put("address", value.address)
               .take();
}

void to_json(Json& json, const InfoModel& value)
{
    json = JsonWriter().put("triggeredCount", value.triggeredCount).take();
}

void to_json(Json& json, const StatisticModel& value)
{
    json = JsonWriter().put("resourceId", value.resourceId).put("date", value.date).put("info", value.info).take();
}

template <typename Model> void to_json(Json& json, const ModelsBody<Model>& value)
{
    json = JsonWriter().put("models", value.models).take();
}

} // namespace

APIClient::APIClient(NetworkClient& client) : APIClient(client, Options {})
{
}

APIClient::APIClient(NetworkClient& client, Options options) : client_(client), options_(std::move(options))
{
    if (!options_.keychain) {
        options_.keychain
            = [] { return std::make_unique<KeychainRepository>(std::make_shared<SecretServiceItemStore>()); };
    }
    if (!options_.baseUrl) {
        options_.baseUrl = [] { return apiEnvBaseUrl(NetworkClient::apiEnv()); };
    }
    if (!options_.clock) {
        options_.clock = &Clock::system();
    }
    if (!options_.out) {
        options_.out = &std::cout;
    }
}

double APIClient::nowInSeconds() const
{
    // Whole seconds and the fraction apart, so that the double is as near the moment as it can be.
    const auto sinceEpoch = options_.clock->now().time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto fraction = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
    return static_cast<double>(seconds.count()) + static_cast<double>(fraction.count()) / 1e9;
}

QCoro::Task<void> APIClient::sendPartnerAlert()
{
    const Json body = encodeJson(PartnerAlertBody { "default", "openApps" });
    co_await send("/partner-alert", body, true, false, false);
}

QCoro::Task<void> APIClient::sendSafariLaunchActivity(std::string address)
{
    const ModelsBody<ActivityModel> body { { ActivityModel {
        "Safari", kLaunchActivityType, nowInSeconds(), std::string(kLaunchDescription), address } } };
    co_await send("/activity/activity/new", encodeJson(body), true, false, false);
}

QCoro::Task<void> APIClient::sendAppLaunchActivity(std::string application)
{
    const ModelsBody<ActivityModel> body { { ActivityModel {
        application, kLaunchActivityType, nowInSeconds(), std::string(kLaunchDescription), "" } } };
    co_await send("/activity/activity/new", encodeJson(body), true, false, true);
}

QCoro::Task<void> APIClient::sendOpenAppsStatistic(std::string resourceId)
{
    const ModelsBody<StatisticModel> body { { StatisticModel { resourceId, nowInSeconds(), InfoModel { 1 } } } };
    co_await send("/v1/trigger-statistics/OpenApps", encodeJson(body), false, true, true);
}

QCoro::Task<void> APIClient::send(
    std::string_view path, Json body, bool withDeviceId, bool fixedClientHeaders, bool printAnswer)
{
    const std::unique_ptr<KeychainRepositoryProtocol> keychain = options_.keychain();
    const std::string token = keychain->getAccessToken().value_or(std::string());

    const QUrl url = endpointUrl(options_.baseUrl() + std::string(path));
    if (url.isEmpty()) {
        throw URLError::badURL();
    }

    NetworkClient::PreparedRequest prepared;
    prepared.request = QNetworkRequest(url);
    prepared.request.setTransferTimeout(kTimeoutMs);
    // The bearer token never follows a redirect to another host.
    prepared.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    prepared.method = QByteArrayLiteral("POST");
    prepared.request.setRawHeader("Content-Type", "application/json");
    if (fixedClientHeaders) {
        prepared.request.setRawHeader("x-client-platform", "ios");
        prepared.request.setRawHeader("x-client-version", "1.0.0");
    }
    prepared.body = dumpJson(body);
    if (withDeviceId) {
        prepared.request.setRawHeader("device-id", QByteArray::fromStdString(keychain->getDeviceId()));
    }
    prepared.request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(token));

    ConsolePrinter printer(*options_.out, { token });
    QByteArray response;
    try {
        response = co_await client_.perform(std::move(prepared));
    } catch (const std::exception& error) {
        // Printed for the operations that print their answer, and in every case passed on: a
        // failed send never ends as a success.
        if (printAnswer) {
            printer.line(error.what());
        }
        throw;
    }
    if (printAnswer) {
        printer.json(response);
    }
}

} // namespace qst
