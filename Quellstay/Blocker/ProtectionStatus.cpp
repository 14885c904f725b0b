#include "Quellstay/Blocker/ProtectionStatus.h"

#include "Quellstay/Stores/BlockerConfigStore.h"

namespace qst {

namespace {

bool isActive(const std::optional<BlockerAndMonitorSettings>& settings)
{
    return settings && settings->status == BlockerAndMonitorSettings::Status::active;
}

} // namespace

bool ProtectionStatus::isBlockerActive(const BlockerConfigStore& store)
{
    return isActive(store.blockingSettings());
}

bool ProtectionStatus::isMonitorActive(const BlockerConfigStore& store)
{
    return isActive(store.monitoringSettings());
}

bool ProtectionStatus::blocksAdultWebsites(const BlockerConfigStore& store)
{
    const auto settings = store.blockingSettings();
    return settings && settings->hasAdultWebsitesRule();
}

bool ProtectionStatus::monitorsAdultWebsites(const BlockerConfigStore& store)
{
    const auto settings = store.monitoringSettings();
    return settings && settings->hasAdultWebsitesRule();
}

RuleRowModel::State ProtectionStatus::rowState(
    bool hasBlocking, bool hasBlockerData, bool hasMonitoring, bool isBlockerActive, bool isMonitorActive)
{
    return { isBlockerActive && hasBlocking, isBlockerActive && hasBlockerData, isMonitorActive && hasMonitoring,
        isMonitorActive };
}

} // namespace qst
