#include "Quellstay/Blocker/ProtectionSwitchOff.h"

#include "Quellstay/Blocker/ProtectionStatus.h"
#include "Quellstay/SafeWall/SafeWallActionCatalog.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include "QSTNetwork/SessionError.h"
#include "QSTShared/Json.h"
#include "QSTShared/Log.h"

#include <string>
#include <utility>

namespace qst {

namespace {

QCoro::Task<void> runRecorded(BlockerConfigStore& store, Json arguments)
{
    const auto protection = required<std::string>(arguments, "protection");
    if (protection == "standardBlocking" || protection == "standardMonitoring") {
        const bool isBlocking = protection == "standardBlocking";
        const std::optional<bool> blocking = isBlocking ? std::optional<bool>(false) : std::nullopt;
        const std::optional<bool> monitoring = isBlocking ? std::nullopt : std::optional<bool>(false);
        std::optional<SafeWallApprovalRequest> noRequest;
        co_await store.updateDefaultTriggerWords(blocking, monitoring, std::move(noRequest));
        co_return;
    }
    if (protection != "blocker" && protection != "monitor") {
        throw JsonDecodeError("protection",
            "not one of \"blocker\", \"monitor\", \"standardBlocking\", "
            "\"standardMonitoring\"");
    }
    // Nothing awaited is built in the call (a g++ 12 coroutine trap).
    std::optional<SafeWallApprovalRequest> noRequest;
    co_await ProtectionSwitchOff::run(store, protection == "blocker", std::move(noRequest));
}

} // namespace

QCoro::Task<std::optional<bool>> ProtectionSwitchOff::readIsActive(
    BlockerConfigStore& store, bool isBlocker, BlockerConfigStore::Change* change)
{
    // The store keeps its last configuration when the fetch fails: only a configuration assigned
    // during this fetch is the service's present state.
    bool refreshed = false;
    QObject listener;
    QObject::connect(&store, &BlockerConfigStore::blockerConfigChanged, &listener, [&refreshed] { refreshed = true; });
    co_await store.fetchConfig(change);
    QObject::disconnect(&store, nullptr, &listener, nullptr);
    if (!refreshed || !store.blockerConfig()) {
        QST_LOG_ERROR("The state of the {} could not be read from the service.", isBlocker ? "blocker" : "monitor");
        co_return std::nullopt;
    }
    co_return isBlocker ? ProtectionStatus::isBlockerActive(store) : ProtectionStatus::isMonitorActive(store);
}

QCoro::Task<void> ProtectionSwitchOff::run(
    BlockerConfigStore& store, bool isBlocker, std::optional<SafeWallApprovalRequest> request)
{
    // The state read and the switch are one change of the store: the engine restarts once.
    BlockerConfigStore::Change change(store);
    // The wait may end long after it began, and the view may be out of date: the service's own
    // state decides, since the same request would switch a protection that is off on again.
    const std::optional<bool> isActive = co_await readIsActive(store, isBlocker, &change);
    if (!isActive) {
        throw SessionError::genericError(std::string(unreadableStateMessage));
    }
    if (!*isActive) {
        QST_LOG_INFO("The {} is already off: the deactivation is not sent.", isBlocker ? "blocker" : "monitor");
        co_return;
    }
    co_await store.deactivateProtection(
        isBlocker ? BlockerConfigStore::Protection::blockingOff : BlockerConfigStore::Protection::monitoring,
        std::move(request), &change);
}

SafeWallActionRecord ProtectionSwitchOff::record(bool isBlocker)
{
    Json arguments = Json::object();
    arguments["protection"] = isBlocker ? "blocker" : "monitor";
    return SafeWallActionRecord { std::string(kind), std::move(arguments) };
}

SafeWallActionRecord ProtectionSwitchOff::standardRuleRecord(bool isBlocking)
{
    Json arguments = Json::object();
    arguments["protection"] = isBlocking ? "standardBlocking" : "standardMonitoring";
    return SafeWallActionRecord { std::string(kind), std::move(arguments) };
}

void ProtectionSwitchOff::registerIn(SafeWallActionCatalog& catalog, BlockerConfigStore& store)
{
    catalog.add(std::string(kind), [&store](Json arguments) { return runRecorded(store, std::move(arguments)); });
}

} // namespace qst
