#include "Quellstay/SafeWall/SafeWallPendingChange.h"

#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/SafeWallWaitService.h"

#include <algorithm>

namespace qst {

namespace {

using namespace std::chrono_literals;
using State = SafeWallWaitService::State;

} // namespace

SafeWallPendingChange::SafeWallPendingChange(SafeWallWaitService& waits, BlockActionNavigationFlow& flow,
    const Clock& clock, Scheduler& scheduler, SafeWallActionRecord action, QString verb, QObject* parent)
    : QObject(parent),
      waits_(waits),
      flow_(flow),
      clock_(clock),
      scheduler_(scheduler),
      action_(std::move(action)),
      verb_(std::move(verb))
{
    connect(&waits_, &SafeWallWaitService::stateChanged, this, &SafeWallPendingChange::update);
    connect(&waits_, &SafeWallWaitService::heldForRefusedSession, this, &SafeWallPendingChange::update);
    armTick();
}

SafeWallPendingChange::~SafeWallPendingChange()
{
    scheduler_.cancel(tick_);
}

std::optional<QUuid> SafeWallPendingChange::waitId() const
{
    return waits_.waitFor(action_);
}

QString SafeWallPendingChange::text() const
{
    const auto id = waitId();
    if (!id) {
        return {};
    }
    switch (waits_.state(*id)) {
    case State::running:
        return verb_ + QStringLiteral(" now");
    case State::failed:
        return verb_ + QStringLiteral(": sending failed");
    default:
        break;
    }
    if (waits_.isHeldForRefusedSession(*id)) {
        return verb_ + QStringLiteral(" once you sign in again");
    }
    const auto deadline = waits_.deadline(*id);
    const auto left
        = deadline ? std::max(*deadline - clock_.now(), Clock::TimePoint::duration(0)) : Clock::TimePoint::duration(0);
    // Whole minutes, rounded up: "in 1 min" until the wait has passed.
    const auto minutes = std::chrono::ceil<std::chrono::minutes>(left).count();
    if (minutes >= 60) {
        const auto rest = minutes % 60;
        return rest == 0 ? QStringLiteral("%1 in %2 h").arg(verb_).arg(minutes / 60)
                         : QStringLiteral("%1 in %2 h %3 min").arg(verb_).arg(minutes / 60).arg(rest);
    }
    return QStringLiteral("%1 in %2 min").arg(verb_).arg(std::max<qint64>(minutes, 1));
}

bool SafeWallPendingChange::show()
{
    const auto id = waitId();
    return id && flow_.showWait(*id);
}

void SafeWallPendingChange::update()
{
    emit changed();
    armTick();
}

void SafeWallPendingChange::armTick()
{
    scheduler_.cancel(tick_);
    tick_ = 0;
    const auto id = waitId();
    if (!id || waits_.state(*id) != State::waiting) {
        return;
    }
    const auto deadline = waits_.deadline(*id);
    if (!deadline) {
        return;
    }
    // The next moment the text's minute changes.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - clock_.now());
    if (left.count() <= 0) {
        // Due: the wait service's change of state comes next.
        return;
    }
    auto delay = left % 60000;
    if (delay.count() == 0) {
        delay = 60000ms;
    }
    tick_ = scheduler_.schedule(delay + 1ms, [this] {
        tick_ = 0;
        update();
    });
}

} // namespace qst
