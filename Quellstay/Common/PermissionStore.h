#pragma once

#include <QCoro/QCoroTask>

namespace qst {

// What the start-up flow and the main coordinator know of the two permissions the engine needs:
// Accessibility (reading other applications' windows) and Automation (asking the supported
// browsers for their tabs). The permissions screen's store provides it. Main thread only.
class PermissionStore {
public:
    virtual ~PermissionStore() = default;

    virtual bool isAXPermissionTrusted() const = 0;
    // Asks the platform again whether Accessibility is granted (it may have been withdrawn or
    // granted since the last answer) and publishes the answer. Never asks the user.
    virtual void refreshAXPermission() = 0;
    virtual bool isAppleScriptPermissionsTrusted() const = 0;
    virtual void setAppleScriptPermissionsTrusted(bool trusted) = 0;

    // Whether every installed supported browser allows Automation; browsers that the check
    // itself starts are closed again when `forceClose` is set. Never fails.
    virtual QCoro::Task<bool> isAutomationProcessTrusted(bool forceClose) = 0;
};

} // namespace qst
