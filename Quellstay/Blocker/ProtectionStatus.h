#pragma once

#include "Quellstay/Blocker/RuleRowModel.h"

namespace qst {

class BlockerConfigStore;

// The Blocker tab's reading of the store's blocking and monitoring settings, at the moment of
// each call.
struct ProtectionStatus {
    // The settings are present and their status is active.
    static bool isBlockerActive(const BlockerConfigStore& store);
    static bool isMonitorActive(const BlockerConfigStore& store);
    // The standard "Adult Websites & Apps" rule is among the settings' rules (absent settings: no).
    static bool blocksAdultWebsites(const BlockerConfigStore& store);
    static bool monitorsAdultWebsites(const BlockerConfigStore& store);

    // The switches of a custom rule or word row from its own switches and the two protections.
    static RuleRowModel::State rowState(
        bool hasBlocking, bool hasBlockerData, bool hasMonitoring, bool isBlockerActive, bool isMonitorActive);
};

} // namespace qst
