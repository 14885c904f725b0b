#include "Quellstay/Shell/AccessibilityBusPermissionStore.h"

namespace qst {

AccessibilityBusPermissionStore::AccessibilityBusPermissionStore(AccessibilityBusStatus status)
    : status_(std::move(status))
{
}

bool AccessibilityBusPermissionStore::isAXPermissionTrusted() const
{
    return status_.isEnabled();
}

QCoro::Task<bool> AccessibilityBusPermissionStore::isAutomationProcessTrusted(bool)
{
    co_return status_.isEnabled();
}

} // namespace qst
