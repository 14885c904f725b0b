#include "Quellstay/SafeWall/SafeWallWaitService.h"

#include "Quellstay/SafeWall/SafeWallActionCatalog.h"

#include "QSTRepository/Account/PreferenceKey.h"
#include "QSTRepository/Account/PreferencesRepositoryProtocol.h"
#include "QSTShared/LocalizedError.h"
#include "QSTShared/Log.h"
#include "Quellstay/Common/SessionState.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

namespace qst {

namespace {

using namespace std::chrono_literals;

// A long wait is armed in steps, each re-reading the clock: no timer needs a delay beyond what
// the event loop can hold, and a changed clock is seen within the minute.
constexpr std::chrono::milliseconds kLongestTimerStep = 1min;
// The main thread's timers are coarse: one may fire 5% of its delay late (3 s on a minute). Each
// step towards the deadline covers nine tenths of what is left, so that a late one still fires
// before the deadline, until the last second, which a timer keeps to within 50 ms: the action
// runs when the wait ends, not seconds after it.
constexpr std::chrono::milliseconds kLastStep = 1s;

std::chrono::milliseconds nextStep(std::chrono::milliseconds left)
{
    if (left <= kLastStep) {
        return std::max(left, std::chrono::milliseconds(0));
    }
    return std::min(left - left / 10, kLongestTimerStep);
}

std::int64_t toMilliseconds(Clock::TimePoint time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

Clock::TimePoint fromMilliseconds(std::int64_t milliseconds)
{
    return Clock::TimePoint(
        std::chrono::duration_cast<Clock::TimePoint::duration>(std::chrono::milliseconds(milliseconds)));
}

// What a failure tells the person: its own description when it describes itself, else what().
std::string failureShownToPerson(const std::exception& error)
{
    if (const auto* localized = dynamic_cast<const LocalizedError*>(&error)) {
        if (std::optional<std::string> description = localized->errorDescription()) {
            return *description;
        }
    }
    return error.what();
}

std::string idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toStdString();
}

} // namespace

SafeWallWaitService::SafeWallWaitService(PreferencesRepositoryProtocol& preferences,
    const SafeWallActionCatalog& catalog, const Clock& clock, Scheduler& scheduler, QObject* parent)
    : QObject(parent), preferences_(preferences), catalog_(catalog), clock_(clock), scheduler_(scheduler)
{
}

SafeWallWaitService::~SafeWallWaitService()
{
    for (auto& [id, wait] : waits_) {
        scheduler_.cancel(wait.timer);
    }
}

bool SafeWallWaitService::start(const QUuid& id, SafeWallCoordinator::Mode::TimerAction action,
    std::optional<SafeWallActionRecord> record, Clock::TimePoint deadline)
{
    if (id.isNull() || !action || waits_.count(id) != 0) {
        return false;
    }
    if (record && waitFor(*record)) {
        QST_LOG_WARNING("A Safe Wall wait for this change runs already: no second one is started.");
        return false;
    }
    Wait& wait = waits_[id];
    wait.action = std::move(action);
    wait.deadline = deadline;
    wait.kept = record.has_value();
    wait.record = record;
    if (record) {
        keep(PendingWait { idText(id), std::move(*record), toMilliseconds(deadline) });
    }
    QST_LOG_INFO("Safe Wall wait {} started{}.", idText(id), wait.kept ? "" : " (this run only)");
    emit stateChanged(id, State::waiting);
    arm(id);
    return true;
}

SafeWallWaitService::State SafeWallWaitService::state(const QUuid& id) const
{
    const auto found = waits_.find(id);
    return found == waits_.end() ? State::none : found->second.state;
}

std::optional<Clock::TimePoint> SafeWallWaitService::deadline(const QUuid& id) const
{
    const auto found = waits_.find(id);
    if (found == waits_.end()) {
        return std::nullopt;
    }
    return found->second.deadline;
}

bool SafeWallWaitService::isKept(const QUuid& id) const
{
    const auto found = waits_.find(id);
    return found != waits_.end() && found->second.kept;
}

std::optional<QString> SafeWallWaitService::failure(const QUuid& id) const
{
    const auto found = waits_.find(id);
    return found == waits_.end() ? std::nullopt : found->second.failure;
}

SafeWallWaitService::RunResult SafeWallWaitService::runIfDue(const QUuid& id)
{
    const auto found = waits_.find(id);
    if (found == waits_.end()) {
        return RunResult::unknown;
    }
    switch (found->second.state) {
    case State::running:
        return RunResult::running;
    case State::succeeded:
        return RunResult::succeeded;
    case State::cancelled:
    case State::none:
        return RunResult::cancelled;
    case State::waiting:
    case State::failed:
        break;
    }
    if (clock_.now() < found->second.deadline) {
        return RunResult::notDue;
    }
    if (found->second.state == State::waiting && isSessionRefused()) {
        // The countdown's end sends nothing with a session that the service refuses either.
        hold(id);
        return RunResult::heldForRefusedSession;
    }
    runNow(id);
    return RunResult::started;
}

bool SafeWallWaitService::cancel(const QUuid& id)
{
    const auto found = waits_.find(id);
    if (found == waits_.end() || (found->second.state != State::waiting && found->second.state != State::failed)) {
        return false;
    }
    Wait& wait = found->second;
    scheduler_.cancel(wait.timer);
    wait.timer = 0;
    wait.action = nullptr;
    if (wait.kept) {
        drop(id);
    }
    QST_LOG_INFO("Safe Wall wait {} cancelled.", idText(id));
    setState(id, wait, State::cancelled);
    return true;
}

void SafeWallWaitService::cancelAll()
{
    std::vector<QUuid> ids;
    for (const auto& [id, wait] : waits_) {
        ids.push_back(id);
    }
    for (const QUuid& id : ids) {
        cancel(id);
    }
    preferences_.setData(PreferenceKey::safeWallPendingWaits, std::nullopt);
}

void SafeWallWaitService::restore()
{
    const Clock::TimePoint now = clock_.now();
    std::vector<PendingWait> kept = keptWaits();
    std::vector<PendingWait> usable;
    for (PendingWait& wait : kept) {
        const QUuid id = QUuid::fromString(QString::fromStdString(wait.id));
        if (id.isNull()) {
            QST_LOG_ERROR("Dropped a kept Safe Wall wait with the unreadable id \"{}\".", wait.id);
            continue;
        }
        if (!catalog_.contains(wait.action.kind)) {
            QST_LOG_ERROR("Dropped the kept Safe Wall wait {}: no action of kind \"{}\".", wait.id, wait.action.kind);
            continue;
        }
        usable.push_back(std::move(wait));
    }
    if (usable.size() != kept.size()) {
        write(usable);
    }

    std::stable_sort(usable.begin(), usable.end(),
        [](const PendingWait& left, const PendingWait& right) { return left.deadline < right.deadline; });
    for (const PendingWait& record : usable) {
        const QUuid id = QUuid::fromString(QString::fromStdString(record.id));
        if (waits_.count(id) != 0) {
            continue;
        }
        if (const auto same = waitFor(record.action)) {
            // An earlier run kept two waits for one change: the earlier deadline stands.
            QST_LOG_WARNING(
                "Dropped the kept Safe Wall wait {}: wait {} is for the same change.", record.id, idText(*same));
            drop(id);
            continue;
        }
        Wait& wait = waits_[id];
        const SafeWallActionCatalog& catalog = catalog_;
        wait.action = [&catalog, action = record.action] { return catalog.run(action); };
        wait.deadline = fromMilliseconds(record.deadline);
        wait.kept = true;
        wait.record = record.action;
        const bool due = wait.deadline <= now;
        QST_LOG_INFO("Safe Wall wait {} ({}) taken up: {}.", record.id, record.action.kind,
            due ? "its deadline has passed" : "waiting on");
        emit stateChanged(id, State::waiting);
        if (due && isSessionRefused()) {
            hold(id);
        } else if (due) {
            runNow(id);
        } else {
            arm(id);
        }
    }
}

void SafeWallWaitService::setSessionState(SessionState* session)
{
    if (session_) {
        disconnect(session_, nullptr, this, nullptr);
    }
    session_ = session;
    if (session_) {
        connect(session_, &SessionState::refusedChanged, this, [this](bool refused) {
            if (!refused) {
                runHeldWaits();
            }
        });
    }
}

bool SafeWallWaitService::isSessionRefused() const
{
    return session_ && session_->isRefused();
}

bool SafeWallWaitService::isHeldForRefusedSession(const QUuid& id) const
{
    return isSessionRefused() && isDueAndHeld(id);
}

bool SafeWallWaitService::isDueAndHeld(const QUuid& id) const
{
    // A waiting wait has a timer until it is due; due, it runs at once unless it is held.
    const auto found = waits_.find(id);
    return found != waits_.end() && found->second.state == State::waiting && found->second.timer == 0
        && clock_.now() >= found->second.deadline;
}

void SafeWallWaitService::runHeldWaits()
{
    std::vector<std::pair<Clock::TimePoint, QUuid>> held;
    for (const auto& [id, wait] : waits_) {
        if (isDueAndHeld(id)) {
            held.emplace_back(wait.deadline, id);
        }
    }
    std::stable_sort(
        held.begin(), held.end(), [](const auto& left, const auto& right) { return left.first < right.first; });
    for (const auto& [deadline, id] : held) {
        // An earlier action's end may have changed what waits.
        if (!isSessionRefused() && isDueAndHeld(id)) {
            runNow(id);
        }
    }
}

std::vector<PendingWait> SafeWallWaitService::keptWaits() const
{
    const std::optional<QByteArray> stored = preferences_.data(PreferenceKey::safeWallPendingWaits);
    if (!stored) {
        return {};
    }
    Json list;
    try {
        list = parseJson(*stored);
    } catch (const std::exception& error) {
        QST_LOG_ERROR("The kept Safe Wall waits cannot be read: {}", error.what());
        return {};
    }
    if (!list.is_array()) {
        QST_LOG_ERROR("The kept Safe Wall waits are not a list.");
        return {};
    }
    std::vector<PendingWait> waits;
    for (const Json& item : list) {
        try {
            waits.push_back(decodeJson<PendingWait>(item));
        } catch (const JsonDecodeError& error) {
            QST_LOG_ERROR("Skipped a kept Safe Wall wait that cannot be read: {}", error.what());
        }
    }
    return waits;
}

std::optional<QUuid> SafeWallWaitService::waitFor(const SafeWallActionRecord& action) const
{
    for (const auto& [id, wait] : waits_) {
        const bool live = wait.state == State::waiting || wait.state == State::running || wait.state == State::failed;
        if (live && wait.record && *wait.record == action) {
            return id;
        }
    }
    return std::nullopt;
}

void SafeWallWaitService::arm(const QUuid& id)
{
    Wait& wait = waits_.at(id);
    scheduler_.cancel(wait.timer);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wait.deadline - clock_.now());
    wait.timer = scheduler_.schedule(nextStep(left), [this, id] { onTimer(id); });
}

void SafeWallWaitService::onTimer(const QUuid& id)
{
    const auto found = waits_.find(id);
    if (found == waits_.end() || found->second.state != State::waiting) {
        return;
    }
    found->second.timer = 0;
    if (clock_.now() < found->second.deadline) {
        arm(id);
        return;
    }
    if (isSessionRefused()) {
        // Sent now, it would go with a session that the service refuses: it runs once the session
        // is taken again.
        hold(id);
        return;
    }
    runNow(id);
}

void SafeWallWaitService::hold(const QUuid& id)
{
    Wait& wait = waits_.at(id);
    scheduler_.cancel(wait.timer);
    wait.timer = 0;
    if (wait.held) {
        return;
    }
    wait.held = true;
    QST_LOG_WARNING("Safe Wall wait {} has passed; it waits for the service to take the session again.", idText(id));
    emit heldForRefusedSession(id);
}

void SafeWallWaitService::runNow(const QUuid& id)
{
    Wait& wait = waits_.at(id);
    scheduler_.cancel(wait.timer);
    wait.timer = 0;
    // Off the store before it runs: an end of the process from here on never runs it twice.
    if (wait.kept) {
        drop(id);
        wait.kept = false;
    }
    wait.failure.reset();
    wait.held = false;
    setState(id, wait, State::running);
    QST_LOG_INFO("Safe Wall wait {} has passed: running its action.", idText(id));
    execute(id, wait.action);
}

QCoro::Task<void> SafeWallWaitService::execute(QUuid id, SafeWallCoordinator::Mode::TimerAction action)
{
    const QPointer<SafeWallWaitService> self(this);
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (const std::exception& error) {
        QST_LOG_WARNING("The action of Safe Wall wait {} failed on the way: {}", idText(id), error.what());
        // The countdown shows it to the person.
        failure = QString::fromStdString(failureShownToPerson(error));
    } catch (...) {
        failure = QStringLiteral("The change could not be sent.");
    }
    if (self) {
        self->finish(id, std::move(failure));
    }
}

void SafeWallWaitService::finish(const QUuid& id, std::optional<QString> failure)
{
    const auto found = waits_.find(id);
    if (found == waits_.end()) {
        return;
    }
    Wait& wait = found->second;
    if (failure && isSessionRefused()) {
        // Its requests went with a session that the service refuses: the service has not taken
        // the change, which waits, kept again, for the session to be taken again.
        QST_LOG_WARNING(
            "The action of Safe Wall wait {} met the refused session: {}", idText(id), failure->toStdString());
        if (wait.record) {
            wait.kept = true;
            keep(PendingWait { idText(id), *wait.record, toMilliseconds(wait.deadline) });
        }
        setState(id, wait, State::waiting);
        hold(id);
        return;
    }
    if (failure) {
        QST_LOG_ERROR("The action of Safe Wall wait {} failed: {}", idText(id), failure->toStdString());
        wait.failure = std::move(failure);
        setState(id, wait, State::failed);
        return;
    }
    QST_LOG_INFO("The action of Safe Wall wait {} succeeded.", idText(id));
    wait.action = nullptr;
    setState(id, wait, State::succeeded);
}

void SafeWallWaitService::setState(const QUuid& id, Wait& wait, State state)
{
    wait.state = state;
    emit stateChanged(id, state);
}

void SafeWallWaitService::keep(const PendingWait& wait)
{
    std::vector<PendingWait> waits = keptWaits();
    std::erase_if(waits, [&](const PendingWait& other) { return other.id == wait.id; });
    waits.push_back(wait);
    write(waits);
}

void SafeWallWaitService::drop(const QUuid& id)
{
    std::vector<PendingWait> waits = keptWaits();
    const std::string text = idText(id);
    std::erase_if(waits, [&](const PendingWait& other) { return other.id == text; });
    write(waits);
}

void SafeWallWaitService::write(const std::vector<PendingWait>& waits)
{
    if (waits.empty()) {
        preferences_.setData(PreferenceKey::safeWallPendingWaits, std::nullopt);
        return;
    }
    preferences_.set(waits, PreferenceKey::safeWallPendingWaits);
}

} // namespace qst
