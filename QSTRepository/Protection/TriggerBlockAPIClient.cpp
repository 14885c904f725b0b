#include "QSTRepository/Protection/TriggerBlockAPIClient.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTRepository/Account/DeviceManagementURLs.h"
#include "QSTRepository/Protection/ApprovalConfirmation.h"
#include "QSTRepository/Protection/InterventionModelRepsonse.h"
#include "QSTRepository/Protection/TriggerBlocksURLs.h"

namespace qst {

namespace {

std::vector<std::string> oneOrNone(const std::optional<std::string>& value)
{
    return value ? std::vector<std::string> { *value } : std::vector<std::string> {};
}

Json triggerJson(const std::string& name, std::vector<std::string> appNames, std::vector<std::string> siteUrls,
    std::vector<std::string> appNameAliases, std::vector<std::string> siteUrlAliases)
{
    return JsonWriter()
        .put("name", name)
        .put("appNames", appNames)
        .put("siteUrls", siteUrls)
        .put("appNameAliases", appNameAliases)
        .put("siteUrlAliases", siteUrlAliases)
        .take();
}

// The trigger of the rules with a fixed condition: a site and aliases, no application.
Json aliasTrigger(const std::string& name, const std::optional<std::string>& siteUrl,
    const std::optional<std::string>& appNameAlias, const std::optional<std::string>& siteUrlAlias)
{
    return triggerJson(name, {}, oneOrNone(siteUrl), oneOrNone(appNameAlias), oneOrNone(siteUrlAlias));
}

// The trigger of the rules with a full condition: an application and/or a site, no aliases.
Json ruleTrigger(
    const std::string& name, const std::optional<std::string>& siteUrl, const std::optional<std::string>& appName)
{
    return triggerJson(name, oneOrNone(appName), oneOrNone(siteUrl), {}, {});
}

// An edit body: after the approval request's reason and recipient when there is one (edits send
// no confirmation text).
JsonWriter editWriter(const std::optional<SafeWallApprovalRequest>& approval)
{
    return approval ? approvalBody(*approval, ApprovalConfirmation::none) : JsonWriter();
}

// The status switch: each given flag, true or false; absent ones left out ({} when both are).
Json statusBody(std::optional<bool> blocking, std::optional<bool> monitoring,
    const std::optional<SafeWallApprovalRequest>& approval)
{
    JsonWriter writer = approval ? approvalBody(*approval, ApprovalConfirmation::affirmation) : JsonWriter();
    return writer.put("blocking", blocking).put("monitoring", monitoring).take();
}

QUrl requireSegments(const std::optional<std::string>& text)
{
    return requireEndpointUrl(text.value_or(std::string()));
}

} // namespace

TriggerBlockAPIClient::TriggerBlockAPIClient(NetworkClientProtocol& client) : client_(client)
{
}

QCoro::Task<TriggerBlockModel> TriggerBlockAPIClient::add(Json body)
{
    const QUrl url = requireEndpointUrl(TriggerBlocksURLs::addTriggerBlockURL());
    const QByteArray bytes = co_await client_.post(url, std::move(body), true, false);
    auto rules = decodeJson<std::vector<TriggerBlockModel>>(bytes);
    if (rules.empty()) {
        throw JsonDecodeError("", "the answer holds no created rule");
    }
    co_return std::move(rules.front());
}

QCoro::Task<TriggerBlockModel> TriggerBlockAPIClient::addTriggerBlock(std::string name,
    std::optional<std::string> siteUrl, std::optional<std::string> appNameAlias,
    std::optional<std::string> siteUrlAlias)
{
    Json triggers = Json::array();
    triggers.push_back(aliasTrigger(name, siteUrl, appNameAlias, siteUrlAlias));
    Json body = JsonWriter()
                    .put("triggers", triggers)
                    .put("situation", SituationEnum::openApps)
                    .put("timeframe", TimeframeEnum::anytime)
                    .put("timeIntervals", std::vector<std::string> {})
                    .put("howLong", std::int64_t { 0 })
                    .take();
    co_return co_await add(std::move(body));
}

QCoro::Task<TriggerBlockModel> TriggerBlockAPIClient::addTriggerBlockWithRule(std::string name,
    std::optional<std::string> siteUrl, std::optional<std::string> appName, SituationEnum situation,
    TimeframeEnum timeframe, std::int64_t openAppMaxAttempts, std::int64_t howLong,
    std::vector<TriggerTimeInterval> timeIntervals)
{
    Json triggers = Json::array();
    triggers.push_back(ruleTrigger(name, siteUrl, appName));
    Json body = JsonWriter()
                    .put("triggers", triggers)
                    .put("situation", situation)
                    .put("timeframe", timeframe)
                    .put("timeIntervals", timeIntervals)
                    .put("openAppMaxAttempts", openAppMaxAttempts)
                    .put("howLong", howLong)
                    .take();
    co_return co_await add(std::move(body));
}

QCoro::Task<void> TriggerBlockAPIClient::editTriggerBlock(TriggerBlockModel triggerBlock, std::string name,
    std::optional<std::string> siteUrl, std::optional<std::string> appNameAlias,
    std::optional<std::string> siteUrlAlias, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireEndpointUrl(TriggerBlocksURLs::editTriggerBlockURL());
    Json body = editWriter(approvalRequest)
                    .put("_id", triggerBlock.id)
                    .put("trigger", aliasTrigger(name, siteUrl, appNameAlias, siteUrlAlias))
                    .put("situation", SituationEnum::openApps)
                    .put("timeframe", TimeframeEnum::anytime)
                    .put("timeIntervals", std::vector<std::string> {})
                    .put("howLong", std::int64_t { 0 })
                    .take();
    co_await client_.post(url, std::move(body), true, true);
}

QCoro::Task<void> TriggerBlockAPIClient::editTriggerBlockWithRule(std::string triggerBlockId, std::string name,
    std::vector<std::string> siteUrls, std::vector<std::string> appNames, SituationEnum situation,
    TimeframeEnum timeframe, std::int64_t openAppMaxAttempts, std::int64_t howLong,
    std::vector<TriggerTimeInterval> timeIntervals, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireEndpointUrl(TriggerBlocksURLs::editTriggerBlockURL());
    Json body = editWriter(approvalRequest)
                    .put("_id", triggerBlockId)
                    .put("trigger", triggerJson(name, std::move(appNames), std::move(siteUrls), {}, {}))
                    .put("situation", situation)
                    .put("timeframe", timeframe)
                    .put("timeIntervals", timeIntervals)
                    .put("openAppMaxAttempts", openAppMaxAttempts)
                    .put("howLong", howLong)
                    .take();
    co_await client_.post(url, std::move(body), true, false);
}

QCoro::Task<void> TriggerBlockAPIClient::deleteTriggerBlock(
    std::string triggerBlockId, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireSegments(TriggerBlocksURLs::triggerBlockURL(triggerBlockId));
    std::optional<Json> body;
    if (approvalRequest) {
        body = approvalBody(*approvalRequest, ApprovalConfirmation::affirmation).take();
    }
    co_await client_.del(url, std::move(body), true, true);
}

QCoro::Task<std::vector<TriggerBlockModel>> TriggerBlockAPIClient::fetchUserTriggerBlocks()
{
    const QUrl url = requireEndpointUrl(TriggerBlocksURLs::userTriggerBlocksURL());
    const QByteArray bytes = co_await client_.get(url, true, true);
    co_return decodeJson<std::vector<TriggerBlockModel>>(bytes);
}

QCoro::Task<void> TriggerBlockAPIClient::attachInterventionToTriggerBlock(
    TriggerBlockModel triggerBlock, InterventionModel intervention)
{
    const QUrl url
        = requireSegments(TriggerBlocksURLs::customURL(kCategory, triggerBlock.id, triggerBlock.trigger.triggers.id));
    Json body = encodeJson(InterventionModel::BlockerApiBody::attaching(intervention));
    co_await client_.patch(url, std::move(body), true, true);
}

QCoro::Task<void> TriggerBlockAPIClient::attachIntervention(
    std::string triggerBlockId, std::string triggerId, std::string category, InterventionModel intervention)
{
    const QUrl url = requireSegments(TriggerBlocksURLs::customURL(category, triggerBlockId, triggerId));
    Json body = encodeJson(InterventionModel::BlockerApiBody::attaching(intervention));
    co_await client_.patch(url, std::move(body), true, true);
}

QCoro::Task<void> TriggerBlockAPIClient::updateTriggerBlockStatus(std::optional<bool> blocking,
    std::optional<bool> monitoring, TriggerBlockModel triggerBlock,
    std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireSegments(
        TriggerBlocksURLs::customTriggerStatusURL(kCategory, triggerBlock.id, triggerBlock.trigger.triggers.id));
    co_await client_.patch(url, statusBody(blocking, monitoring, approvalRequest), true, true);
}

QCoro::Task<void> TriggerBlockAPIClient::updateCustomTriggerStatus(std::optional<bool> blocking,
    std::optional<bool> monitoring, std::string category, std::string triggerBlockId, std::string triggerId,
    std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireSegments(TriggerBlocksURLs::customTriggerStatusURL(category, triggerBlockId, triggerId));
    co_await client_.patch(url, statusBody(blocking, monitoring, approvalRequest), true, true);
}

QCoro::Task<std::vector<InterventionModel>> TriggerBlockAPIClient::fetchInterventions()
{
    const QUrl url = requireEndpointUrl(DeviceManagementURLs::interventions());
    const QByteArray bytes = co_await client_.get(url, true, true);
    auto response = decodeJson<InterventionModelRepsonse>(bytes);
    co_return std::move(response.default_);
}

} // namespace qst
