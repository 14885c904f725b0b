#include "Quellstay/SafeWall/SafeWallCoordinator.h"

#include <utility>

namespace qst {

using Mode = SafeWallCoordinator::Mode;

Mode::Mode(std::variant<RequestApproval, Timer, ConfigureFromSettings> value) : value_(std::move(value))
{
}

Mode Mode::requestApproval(ApprovalAction action)
{
    return Mode(RequestApproval { std::move(action) });
}

Mode Mode::timer(SafeWallConfig config, TimerAction action, std::optional<SafeWallActionRecord> record)
{
    return Mode(Timer { std::move(config), std::move(action), std::move(record) });
}

Mode Mode::configureFromSettings()
{
    return Mode(ConfigureFromSettings {});
}

Mode::Kind Mode::kind() const noexcept
{
    return static_cast<Kind>(value_.index());
}

const Mode::ApprovalAction* Mode::approvalAction() const noexcept
{
    const auto* approval = std::get_if<RequestApproval>(&value_);
    return approval ? &approval->action : nullptr;
}

const Mode::TimerAction* Mode::timerAction() const noexcept
{
    const auto* timer = std::get_if<Timer>(&value_);
    return timer ? &timer->action : nullptr;
}

const SafeWallConfig* Mode::timerConfig() const noexcept
{
    const auto* timer = std::get_if<Timer>(&value_);
    return timer ? &timer->config : nullptr;
}

const std::optional<SafeWallActionRecord>* Mode::timerRecord() const noexcept
{
    const auto* timer = std::get_if<Timer>(&value_);
    return timer ? &timer->record : nullptr;
}

} // namespace qst
