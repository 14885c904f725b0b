#pragma once

#include "Quellstay/SafeWall/SafeWallActionRecord.h"

#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTRepository/Protection/SafeWallConfig.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

namespace qst {

// The namespace of the guarded-action modes; never instantiated.
class SafeWallCoordinator {
public:
    SafeWallCoordinator() = delete;

    // A change that weakens protection on its way through the Safe Wall gate. The view model
    // that owns the change wraps its service call in a Mode chosen by the unlock rule and hands
    // it to the gate, which alone runs it.
    //
    // The actions run on the main thread. The gate keeps its copy of an action alive while the
    // action runs; copying a Mode shares what the closures hold.
    class Mode {
    public:
        enum class Kind { requestApproval, timer, configureFromSettings };

        // Makes the guarded service call with the approval request the user composed.
        using ApprovalAction = std::function<QCoro::Task<void>(SafeWallApprovalRequest)>;
        // Makes the guarded service call without an approval request.
        using TimerAction = std::function<QCoro::Task<void>()>;

        // The unlock rule asks for a partner's approval.
        static Mode requestApproval(ApprovalAction action);
        // The unlock rule asks for a wait. `config` is the configuration in force when the change
        // was guarded. With `record` (the same action described as data) the wait survives a
        // restart of the application; without one it lives only in this process.
        static Mode timer(SafeWallConfig config, TimerAction action, std::optional<SafeWallActionRecord> record = {});
        // The unlock rule is selfAccountable: nothing can be run until the settings change.
        static Mode configureFromSettings();

        Kind kind() const noexcept;

        // The payload of each case; null for the other cases.
        const ApprovalAction* approvalAction() const noexcept;
        const TimerAction* timerAction() const noexcept;
        const SafeWallConfig* timerConfig() const noexcept;
        const std::optional<SafeWallActionRecord>* timerRecord() const noexcept;

    private:
        struct RequestApproval {
            ApprovalAction action;
        };
        struct Timer {
            SafeWallConfig config;
            TimerAction action;
            std::optional<SafeWallActionRecord> record;
        };
        struct ConfigureFromSettings { };

        explicit Mode(std::variant<RequestApproval, Timer, ConfigureFromSettings> value);

        std::variant<RequestApproval, Timer, ConfigureFromSettings> value_;
    };
};

} // namespace qst
