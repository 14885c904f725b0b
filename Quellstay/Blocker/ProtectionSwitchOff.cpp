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

QCoro::Task<void> switchOff(BlockerConfigStore& store, std::function<void()> restartObserving, Json arguments)
{
    const auto protection = required<std::string>(arguments, "protection");
    if (protection != "blocker" && protection != "monitor") {
        throw JsonDecodeError("protection", "neither \"blocker\" nor \"monitor\"");
    }
    const bool isBlocker = protection == "blocker";
    // The wait may end long after it began: a protection that is off by now is left off.
    const bool isActive
        = isBlocker ? ProtectionStatus::isBlockerActive(store) : ProtectionStatus::isMonitorActive(store);
    if (!isActive) {
        QST_LOG_INFO("The {} is already off: the deactivation is not sent.", protection);
        co_return;
    }
    co_await store.deactivateProtection(
        isBlocker ? BlockerConfigStore::Protection::blockingOff : BlockerConfigStore::Protection::monitoring,
        std::nullopt);
    if (restartObserving) {
        restartObserving();
    }
}

} // namespace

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
        return switchOff(store, restartObserving, std::move(arguments));
    });
}

} // namespace qst
