#include "Quellstay/Blocker/ProtectionSwitchOff.h"

#include "Quellstay/Blocker/ProtectionStatus.h"
#include "Quellstay/SafeWall/SafeWallActionCatalog.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include "QSTShared/Json.h"
#include "QSTShared/Log.h"

#include <string>
#include <utility>

namespace qst {

namespace {

QCoro::Task<void> runRecorded(BlockerConfigStore& store, std::function<void()> restartObserving, Json arguments)
{
    const auto protection = required<std::string>(arguments, "protection");
    if (protection != "blocker" && protection != "monitor") {
        throw JsonDecodeError("protection", "neither \"blocker\" nor \"monitor\"");
    }
    // Nothing awaited is built in the call (a g++ 12 coroutine trap).
    std::optional<SafeWallApprovalRequest> noRequest;
    co_await ProtectionSwitchOff::run(store, protection == "blocker", std::move(noRequest), restartObserving);
}

} // namespace

QCoro::Task<void> ProtectionSwitchOff::run(BlockerConfigStore& store, bool isBlocker,
    std::optional<SafeWallApprovalRequest> request, std::function<void()> restartObserving)
{
    // The wait may end long after it began: a protection that is off by now is left off.
    const bool isActive
        = isBlocker ? ProtectionStatus::isBlockerActive(store) : ProtectionStatus::isMonitorActive(store);
    if (!isActive) {
        QST_LOG_INFO("The {} is already off: the deactivation is not sent.", isBlocker ? "blocker" : "monitor");
        co_return;
    }
    co_await store.deactivateProtection(
        isBlocker ? BlockerConfigStore::Protection::blockingOff : BlockerConfigStore::Protection::monitoring,
        std::move(request));
    if (restartObserving) {
        restartObserving();
    }
}

SafeWallActionRecord ProtectionSwitchOff::record(bool isBlocker)
{
    Json arguments = Json::object();
    arguments["protection"] = isBlocker ? "blocker" : "monitor";
    return SafeWallActionRecord { std::string(kind), std::move(arguments) };
}

void ProtectionSwitchOff::registerIn(
    SafeWallActionCatalog& catalog, BlockerConfigStore& store, std::function<void()> restartObserving)
{
    catalog.add(std::string(kind), [&store, restartObserving = std::move(restartObserving)](Json arguments) {
        return runRecorded(store, restartObserving, std::move(arguments));
    });
}

} // namespace qst
