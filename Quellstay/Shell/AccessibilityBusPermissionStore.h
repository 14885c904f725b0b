#pragma once

#include "QSTPlatform/linux/AccessibilityBusStatus.h"
#include "Quellstay/Shell/PermissionStore.h"

namespace qst {

// The permissions on a Linux desktop. Accessibility is the switch of the accessibility bus: with
// it on, other applications show their windows' text. Browsers are read over that same bus and
// ask no permission of their own, so the Automation check grants what the bus grants.
class AccessibilityBusPermissionStore final : public PermissionStore {
public:
    explicit AccessibilityBusPermissionStore(AccessibilityBusStatus status = AccessibilityBusStatus());

    bool isAXPermissionTrusted() const override;
    bool isAppleScriptPermissionsTrusted() const override { return appleScriptTrusted_; }
    void setAppleScriptPermissionsTrusted(bool trusted) override { appleScriptTrusted_ = trusted; }
    QCoro::Task<bool> isAutomationProcessTrusted(bool forceClose) override;

private:
    AccessibilityBusStatus status_;
    bool appleScriptTrusted_ = false;
};

} // namespace qst
