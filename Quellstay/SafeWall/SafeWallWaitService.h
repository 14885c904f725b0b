#pragma once

#include "Quellstay/SafeWall/PendingWait.h"
#include "Quellstay/SafeWall/SafeWallCoordinator.h"

#include "QSTShared/Clock.h"
#include "QSTShared/Scheduler.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qst {

class PreferencesRepositoryProtocol;
class SafeWallActionCatalog;
class SessionState;

// The Safe Wall waits that have started: each guarded action waits here, under the identifier
// the gate filed it with, until its deadline has passed, and then runs once. The wait goes on
// whether the gate's sheet is shown or not, and is independent of the view models that show it.
//
// A wait whose action is described as data is kept in the preferences store (key
// "safeWallPendingWaits") from its start until it runs or is cancelled, so that it survives the
// end of the process: restore(), called once the session and the stores are up, runs the kept
// waits whose deadline has passed and resumes the others. A wait without a record lives only in
// this process.
//
// Each action runs at most once successfully: a wait is removed from the store before its action
// starts, a running action is never started again, and a succeeded one never runs again. A
// failed action may be run again by hand (runIfDue), its deadline having passed.
//
// While the service refuses the session (setSessionState), a wait whose deadline passes does not
// run: it goes on waiting (and stays kept) until the session is taken again, and then runs at
// once, earliest deadline first. The countdown's end (runIfDue) holds it too. An action that fails
// while the service refuses the session (the refusal was not known yet when it started, and its
// requests met it) is held the same way, kept again, instead of failing.
//
// Main thread only; the preferences, the catalog, the clock and the scheduler must outlive it.
class SafeWallWaitService : public QObject {
    Q_OBJECT

public:
    enum class State { none, waiting, running, succeeded, failed, cancelled };
    Q_ENUM(State)

    // What runIfDue did.
    enum class RunResult { started, notDue, running, succeeded, cancelled, unknown, heldForRefusedSession };

    SafeWallWaitService(PreferencesRepositoryProtocol& preferences, const SafeWallActionCatalog& catalog,
        const Clock& clock, Scheduler& scheduler, QObject* parent = nullptr);
    ~SafeWallWaitService() override;

    // Starts the wait of `action` until `deadline`, and keeps it in the store when `record` is
    // given. False, and nothing started, when a wait under `id` exists already, or when the
    // recorded action has a wait of its own already (waitFor).
    bool start(const QUuid& id, SafeWallCoordinator::Mode::TimerAction action,
        std::optional<SafeWallActionRecord> record, Clock::TimePoint deadline);

    State state(const QUuid& id) const;
    std::optional<Clock::TimePoint> deadline(const QUuid& id) const;
    // Whether the wait is kept across restarts (it was started with a record).
    bool isKept(const QUuid& id) const;
    // The description of the last failure of the wait's action.
    std::optional<QString> failure(const QUuid& id) const;

    // Runs the action when its deadline has passed and it waits or has failed; a waiting one is
    // held instead while the service refuses the session.
    RunResult runIfDue(const QUuid& id);
    // Stops a wait that has not run: its action never runs and its record is removed. False when
    // there is no such waiting wait (a running action cannot be called back).
    bool cancel(const QUuid& id);
    // Cancels every wait and empties the store (log-out).
    void cancelAll();

    // The state of the session whose refusal holds the waits that are due (not owned; none:
    // never held).
    void setSessionState(SessionState* session);
    // Whether the wait's deadline has passed and it waits for the service to take the session again.
    bool isHeldForRefusedSession(const QUuid& id) const;

    // Takes up the waits kept by an earlier run: each is run now when its deadline has passed
    // (earliest deadline first) and waits again otherwise. A kept wait that cannot be read or
    // whose kind is not registered is logged and dropped. Waits already known are left alone.
    void restore();

    // The waits the store holds, as they are written.
    std::vector<PendingWait> keptWaits() const;

    // The wait that stands for `action`, started in this run or taken up from an earlier one,
    // while it waits, runs or has failed: a change has one wait at a time. None otherwise.
    std::optional<QUuid> waitFor(const SafeWallActionRecord& action) const;

signals:
    // Every change of a wait's state, on the main thread.
    void stateChanged(const QUuid& id, qst::SafeWallWaitService::State state);
    // The wait has passed and is held until the service takes the session again (it stays
    // waiting; it runs, or is cancelled, with a change of state).
    void heldForRefusedSession(const QUuid& id);

private:
    struct Wait {
        SafeWallCoordinator::Mode::TimerAction action;
        Clock::TimePoint deadline;
        bool kept = false;
        // The action described as data, when it is.
        std::optional<SafeWallActionRecord> record;
        State state = State::waiting;
        std::optional<QString> failure;
        Scheduler::Token timer = 0;
        // Due, and held for a refused session (said once).
        bool held = false;
    };

    void arm(const QUuid& id);
    void onTimer(const QUuid& id);
    bool isSessionRefused() const;
    bool isDueAndHeld(const QUuid& id) const;
    // The due wait `id` waits for the service to take the session again.
    void hold(const QUuid& id);
    // Runs the waits held for a refused session, earliest deadline first.
    void runHeldWaits();
    void runNow(const QUuid& id);
    QCoro::Task<void> execute(QUuid id, SafeWallCoordinator::Mode::TimerAction action);
    void finish(const QUuid& id, std::optional<QString> failure);
    void setState(const QUuid& id, Wait& wait, State state);

    void keep(const PendingWait& wait);
    void drop(const QUuid& id);
    void write(const std::vector<PendingWait>& waits);

    PreferencesRepositoryProtocol& preferences_;
    const SafeWallActionCatalog& catalog_;
    const Clock& clock_;
    Scheduler& scheduler_;
    SessionState* session_ = nullptr;
    std::map<QUuid, Wait> waits_;
};

} // namespace qst
