#include "Quellstay/SafeWall/TimerViewModel.h"

#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/CountdownTiles.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/SafeWall/SafeWallWaitTime.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include "QSTShared/Log.h"

#include <algorithm>

namespace qst {

namespace {

using namespace std::chrono_literals;
using Mode = SafeWallCoordinator::Mode;
using State = SafeWallWaitService::State;

} // namespace

TimerViewModel::TimerViewModel(BlockActionNavigationFlow& flow, SafeWallConfigStore& store, SafeWallWaitService& waits,
    const Clock& clock, Scheduler& scheduler, QObject* parent)
    : QObject(parent), flow_(flow), store_(store), waits_(waits), clock_(clock), scheduler_(scheduler)
{
    connect(&store_, &SafeWallConfigStore::safeWallConfigChanged, this, &TimerViewModel::waitChanged);
    connect(&waits_, &SafeWallWaitService::stateChanged, this, &TimerViewModel::onWaitStateChanged);
    connect(&waits_, &SafeWallWaitService::heldForRefusedSession, this, [this](const QUuid& id) {
        if (modeId_ && id == *modeId_ && isCountdownStarted_) {
            stopTick();
            emit countdownChanged();
        }
    });
}

TimerViewModel::~TimerViewModel()
{
    stopTick();
    QST_LOG_DEBUG("☠️ TimerViewModel deinit call");
}

std::optional<QString> TimerViewModel::waitTimeLabel() const
{
    return SafeWallWaitTime::label(store_.safeWallConfig());
}

double TimerViewModel::waitSeconds() const
{
    const auto& config = store_.safeWallConfig();
    const auto length = SafeWallWaitTime::length(config ? config->waitTime : std::nullopt);
    return length ? static_cast<double>(length->count()) : 0.0;
}

void TimerViewModel::startCountdown(const QString& modeId)
{
    startCountdown(QUuid::fromString(modeId));
}

void TimerViewModel::startCountdown(const QUuid& modeId)
{
    if (isCountdownStarted_) {
        return;
    }
    modeId_ = modeId;
    const State state = waits_.state(modeId);
    if (state != State::none && state != State::cancelled) {
        follow(modeId);
        return;
    }
    const Mode* mode = flow_.mode(modeId);
    if (!mode) {
        setError(SafeWallMessages::text(SafeWallMessages::unexpectedNavigationMode));
        return;
    }
    if (mode->kind() == Mode::Kind::configureFromSettings) {
        setError(SafeWallMessages::text(SafeWallMessages::selfAccountable));
        return;
    }
    if (mode->kind() != Mode::Kind::timer) {
        setError(SafeWallMessages::text(SafeWallMessages::invalidModeForApproval));
        return;
    }
    const auto& config = store_.safeWallConfig();
    const auto length = SafeWallWaitTime::length(config ? config->waitTime : std::nullopt);
    if (!length) {
        setError(SafeWallMessages::text(SafeWallMessages::noWaitKnown));
        return;
    }
    const std::optional<SafeWallActionRecord>& record = *mode->timerRecord();
    if (const auto waiting = record ? waits_.waitFor(*record) : std::nullopt) {
        // The change waits already: its own wait is shown, never a second one.
        modeId_ = *waiting;
        follow(*waiting, modeId);
        return;
    }
    const Clock::TimePoint deadline = clock_.now() + *length;
    if (!waits_.start(modeId, *mode->timerAction(), record, deadline)) {
        setError(SafeWallMessages::text(SafeWallMessages::unexpectedNavigationMode));
        return;
    }
    follow(modeId);
}

void TimerViewModel::followShownWait()
{
    const auto& path = flow_.path();
    if (isCountdownStarted_ || path.empty() || path.back().kind != BlockActionNavigationDestination::Kind::countdownView
        || path.back().modeId.isNull()) {
        return;
    }
    const QUuid id = path.back().modeId;
    if (waits_.state(id) == State::none) {
        return;
    }
    modeId_ = id;
    follow(id);
}

void TimerViewModel::follow(const QUuid& id)
{
    follow(id, id);
}

void TimerViewModel::follow(const QUuid& id, const QUuid& filing)
{
    filing_ = filing;
    deadline_ = waits_.deadline(id);
    isKept_ = waits_.isKept(id);
    isCountdownStarted_ = true;
    const auto& path = flow_.path();
    const bool countdownShown
        = !path.empty() && path.back().kind == BlockActionNavigationDestination::Kind::countdownView;
    if (flow_.presentedModeId() == filing && !countdownShown) {
        flow_.append(BlockActionNavigationDestination::countdownView());
    }
    emit countdownChanged();
    updateTimeRemaining();
    setLoading(waits_.state(id) == State::running);
    if (const auto failure = waits_.failure(id); failure && waits_.state(id) == State::failed) {
        setError(*failure);
    }
    armTick();
}

void TimerViewModel::completeWait()
{
    if (!modeId_) {
        setError(SafeWallMessages::text(SafeWallMessages::unexpectedNavigationMode));
        return;
    }
    const QUuid id = *modeId_;
    if (waits_.state(id) == State::none) {
        // Nothing has started: say why, run nothing.
        const Mode* mode = flow_.mode(id);
        if (!mode) {
            setError(SafeWallMessages::text(SafeWallMessages::unexpectedNavigationMode));
        } else if (mode->kind() == Mode::Kind::configureFromSettings) {
            setError(SafeWallMessages::text(SafeWallMessages::selfAccountable));
        } else if (mode->kind() != Mode::Kind::timer) {
            setError(SafeWallMessages::text(SafeWallMessages::invalidModeForApproval));
        } else {
            setError(SafeWallMessages::text(SafeWallMessages::waitNotPassed));
        }
        return;
    }
    showRunResult(waits_.runIfDue(id));
}

void TimerViewModel::showRunResult(SafeWallWaitService::RunResult result)
{
    switch (result) {
    case SafeWallWaitService::RunResult::started:
        break;
    case SafeWallWaitService::RunResult::notDue:
        setError(SafeWallMessages::text(SafeWallMessages::waitNotPassed));
        break;
    case SafeWallWaitService::RunResult::running:
        setError(SafeWallMessages::text(SafeWallMessages::alreadyRunning));
        break;
    case SafeWallWaitService::RunResult::succeeded:
        setError(SafeWallMessages::text(SafeWallMessages::alreadySent));
        break;
    case SafeWallWaitService::RunResult::cancelled:
        setError(SafeWallMessages::text(SafeWallMessages::cancelled));
        break;
    case SafeWallWaitService::RunResult::unknown:
        setError(SafeWallMessages::text(SafeWallMessages::unexpectedNavigationMode));
        break;
    case SafeWallWaitService::RunResult::heldForRefusedSession:
        // The sub-heading says that it waits; it runs when the session is taken again.
        break;
    }
}

void TimerViewModel::continueInBackground()
{
    flow_.dismiss(shownFiling());
}

void TimerViewModel::cancel()
{
    const QUuid id = modeId_.value_or(flow_.presentedModeId());
    if (waits_.state(id) == State::running) {
        // The change is on its way to the service and cannot be called back: closing the sheet now
        // would look like a cancel that did not happen. It stays, saying so, until the action ends.
        QST_LOG_INFO("The Safe Wall sheet stays: its action is already running.");
        setError(SafeWallMessages::text(SafeWallMessages::alreadyRunning));
        return;
    }
    waits_.cancel(id);
    stopTick();
    const QUuid filing = shownFiling();
    flow_.cancel(filing);
    if (filing != id) {
        flow_.cancel(id);
    }
}

QUuid TimerViewModel::shownFiling() const
{
    if (!filing_.isNull()) {
        return filing_;
    }
    return modeId_.value_or(flow_.presentedModeId());
}

QString TimerViewModel::hoursTile() const
{
    return CountdownTiles::text(CountdownTiles::of(timeRemaining_).hours);
}

QString TimerViewModel::minutesTile() const
{
    return CountdownTiles::text(CountdownTiles::of(timeRemaining_).minutes);
}

QString TimerViewModel::secondsTile() const
{
    return CountdownTiles::text(CountdownTiles::of(timeRemaining_).seconds);
}

QString TimerViewModel::waitDescription() const
{
    const auto& config = store_.safeWallConfig();
    if (config && config->unlockRule == SafeWallConfig::UnlockRule::selfAccountable) {
        return SafeWallMessages::text(SafeWallMessages::selfAccountable);
    }
    const auto label = waitTimeLabel();
    if (!label) {
        return SafeWallMessages::text(SafeWallMessages::noWaitKnown);
    }
    return QStringLiteral("To complete this change, you\u2019ll need to pass your Safe Wall by waiting for %1.\n\n"
                          "Take a moment to breathe and consider your decision.")
        .arg(*label);
}

bool TimerViewModel::canStartCountdown() const
{
    const auto& config = store_.safeWallConfig();
    return config && config->unlockRule != SafeWallConfig::UnlockRule::selfAccountable && waitTimeLabel().has_value();
}

QString TimerViewModel::countdownSubheader() const
{
    if (modeId_ && waits_.isHeldForRefusedSession(*modeId_)) {
        return SafeWallMessages::text(SafeWallMessages::heldForRefusedSession);
    }
    if (isLoading_) {
        return runningNote_.isEmpty() ? SafeWallMessages::text(SafeWallMessages::alreadyRunning) : runningNote_;
    }
    return isKept_ ? strings_.countdownSubheaderText : strings_.countdownSubheaderKeepOpenText;
}

void TimerViewModel::setStrings(const SafeWallStrings& strings)
{
    strings_ = strings;
    emit countdownChanged();
}

void TimerViewModel::setRunningNote(const QString& note)
{
    if (runningNote_ == note) {
        return;
    }
    runningNote_ = note;
    emit countdownChanged();
}

void TimerViewModel::updateTimeRemaining()
{
    updateTimeRemaining(clock_.now());
}

void TimerViewModel::updateTimeRemaining(Clock::TimePoint now)
{
    if (!deadline_) {
        return;
    }
    // Not rounded: no time is left exactly when the deadline has passed by this reading of the
    // clock, as the wait service judges it.
    const auto left = *deadline_ - now;
    timeRemaining_ = left > Clock::TimePoint::duration::zero() ? std::chrono::duration<double>(left).count() : 0.0;
    emit timeRemainingChanged();
}

void TimerViewModel::armTick()
{
    stopTick();
    // A wait held for a refused session counts no more: it runs when the session is taken again.
    if (!deadline_ || !modeId_ || waits_.state(*modeId_) != State::waiting
        || waits_.isHeldForRefusedSession(*modeId_)) {
        return;
    }
    // The next whole second of the countdown, so that the tiles change as the seconds pass: the
    // delay is rounded up, since a timer counts whole milliseconds and must not land before it.
    const auto left = *deadline_ - clock_.now();
    auto delay = std::chrono::milliseconds(0);
    if (left > Clock::TimePoint::duration::zero()) {
        const auto part = left % std::chrono::seconds(1);
        delay
            = part == Clock::TimePoint::duration::zero() ? 1000ms : std::chrono::ceil<std::chrono::milliseconds>(part);
    }
    tick_ = scheduler_.schedule(delay, [this] {
        tick_ = 0;
        onTick();
    });
}

void TimerViewModel::stopTick()
{
    if (tick_ != 0) {
        scheduler_.cancel(tick_);
        tick_ = 0;
    }
}

void TimerViewModel::onTick()
{
    // One reading of the clock for the tiles and the end: zero shows only once the deadline has
    // passed, and then the wait service finds it passed too.
    const Clock::TimePoint now = clock_.now();
    updateTimeRemaining(now);
    if (modeId_ && deadline_ && waits_.state(*modeId_) == State::waiting && now >= *deadline_) {
        const SafeWallWaitService::RunResult result = waits_.runIfDue(*modeId_);
        // A clock set back meanwhile: the countdown goes on (armed again below) rather than tell
        // the person that a wait shown as passed has not.
        if (result != SafeWallWaitService::RunResult::notDue) {
            showRunResult(result);
        }
    }
    armTick();
}

void TimerViewModel::onWaitStateChanged(const QUuid& id, State state)
{
    if (!modeId_ || id != *modeId_ || !isCountdownStarted_) {
        return;
    }
    switch (state) {
    case State::running:
        setLoading(true);
        // No longer held.
        emit countdownChanged();
        break;
    case State::succeeded:
        updateTimeRemaining();
        setLoading(false);
        // Closes the sheet only while it still shows this filing.
        flow_.dismiss(shownFiling());
        break;
    case State::failed:
        setLoading(false);
        setError(waits_.failure(id).value_or(SafeWallMessages::text(SafeWallMessages::unknownFailure)));
        break;
    case State::cancelled:
        stopTick();
        setLoading(false);
        break;
    case State::waiting:
        // Back to waiting after its action met a refused session.
        setLoading(false);
        break;
    case State::none:
        break;
    }
}

void TimerViewModel::setError(const QString& error)
{
    errorAlert_.setError(SafeWallMessages::error(error.toStdString()));
}

void TimerViewModel::setLoading(bool isLoading)
{
    const bool changed = isLoading_ != isLoading;
    isLoading_ = isLoading;
    emit isLoadingChanged(isLoading_);
    if (changed) {
        // The sub-heading says that the change is being sent, or what it waits for.
        emit countdownChanged();
    }
}

} // namespace qst
