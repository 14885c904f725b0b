#pragma once

#include "Quellstay/SafeWall/SafeWallWaitService.h"

#include "QSTShared/Clock.h"
#include "QSTShared/Scheduler.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"
#include "QSTToolKit/SafeWallStrings.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace qst {

class BlockActionNavigationFlow;
class SafeWallConfigStore;

// The wait road of the Safe Wall gate, behind its wait page and countdown page: names the
// configured wait, starts the wait of the filed action, counts it down once a second for the
// tiles, and shows what became of it. The wait itself lives in SafeWallWaitService, so it goes on
// when the sheet is hidden ("Continue in background") or this model is released, and it runs the
// action once, when the wait has passed. The gate's sheet builds one model per presentation.
//
// Main thread only. The flow, the store, the wait service, the clock and the scheduler must
// outlive the model.
class TimerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    // Seconds left, counted from the clock.
    Q_PROPERTY(double timeRemaining READ timeRemaining NOTIFY timeRemainingChanged)
    // The countdown's tiles ("01", "00", "59").
    Q_PROPERTY(QString hoursTile READ hoursTile NOTIFY timeRemainingChanged)
    Q_PROPERTY(QString minutesTile READ minutesTile NOTIFY timeRemainingChanged)
    Q_PROPERTY(QString secondsTile READ secondsTile NOTIFY timeRemainingChanged)
    // The wait page's text and whether it may start a countdown.
    Q_PROPERTY(QString waitDescription READ waitDescription NOTIFY waitChanged)
    Q_PROPERTY(bool canStartCountdown READ canStartCountdown NOTIFY waitChanged)
    // The countdown page's sub-heading: whether the application may be closed meanwhile, or, while
    // the action runs, that the change is being sent, or what it waits for (setRunningNote).
    Q_PROPERTY(QString countdownSubheader READ countdownSubheader NOTIFY countdownChanged)
    Q_PROPERTY(bool isCountdownStarted READ isCountdownStarted NOTIFY countdownChanged)
    // The alert of the wait and countdown pages: why a countdown cannot start, or what became of
    // the action.
    Q_PROPERTY(qst::ErrorAlertPresenter* errorAlert READ errorAlert CONSTANT)
    // The filed action is running.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(qst::SafeWallStrings strings READ strings WRITE setStrings NOTIFY countdownChanged)

public:
    TimerViewModel(BlockActionNavigationFlow& flow, SafeWallConfigStore& store, SafeWallWaitService& waits,
        const Clock& clock, Scheduler& scheduler, QObject* parent = nullptr);
    ~TimerViewModel() override;

    // The configured wait named as it is ("45 minutes", "1 hour", "12 hours"); none without a
    // configuration or a usable wait time.
    std::optional<QString> waitTimeLabel() const;
    // The configured wait in seconds; 0 when none is known.
    double waitSeconds() const;

    // The wait page's "Start Countdown" for the filing `modeId`: starts its wait and opens the
    // countdown page. Refused, with the reason as the error, when nothing is filed under it, the
    // filing is no wait, the Safe Wall is self-accountable, or no wait is known. A wait that has
    // started under `modeId` already is shown, not started again. A model counts down once.
    // A change that waits already (the same recorded action) shows that wait instead: no
    // second wait is started.
    void startCountdown(const QUuid& modeId);
    // Follows the wait whose countdown the flow opened at (a change asked for again, or a waiting
    // change pressed on a tab); nothing when the top page is no countdown of a known wait.
    void followShownWait();
    Q_INVOKABLE void startCountdown(const QString& modeId);
    // The countdown has run out: runs the filed action when its wait has passed, and otherwise
    // says why it does not (not passed yet, already running, already sent, cancelled).
    Q_INVOKABLE void completeWait();
    // Hides the sheet; the wait goes on and its action runs when the wait has passed.
    Q_INVOKABLE void continueInBackground();
    // Stops the wait and drops the filed action, then closes the sheet: nothing runs afterwards.
    // An action already running cannot be called back: then nothing is cancelled, the sheet stays
    // until the action ends, and the alert says that the change is already being sent.
    Q_INVOKABLE void cancel();
    void clearError() { errorAlert_.dismiss(); }
    // What the action waits for while it runs (a log-out waiting for the activity reports to reach
    // the service), said by the countdown page beside its spinner's wait; empty when it waits for
    // nothing that can be named.
    void setRunningNote(const QString& note);

    const std::optional<QUuid>& modeId() const { return modeId_; }
    double timeRemaining() const { return timeRemaining_; }
    QString hoursTile() const;
    QString minutesTile() const;
    QString secondsTile() const;
    QString waitDescription() const;
    bool canStartCountdown() const;
    QString countdownSubheader() const;
    bool isCountdownStarted() const { return isCountdownStarted_; }
    ErrorAlertPresenter* errorAlert() { return &errorAlert_; }
    // The alert's title; empty while none shows.
    QString error() const { return errorAlert_.isPresented() ? errorAlert_.title() : QString(); }
    bool isLoading() const { return isLoading_; }
    const SafeWallStrings& strings() const { return strings_; }
    void setStrings(const SafeWallStrings& strings);

signals:
    void timeRemainingChanged();
    void waitChanged();
    void countdownChanged();
    void isLoadingChanged(bool isLoading);

private:
    void follow(const QUuid& id);
    // Follows the wait `id`, shown for the filing `filing` of the flow.
    void follow(const QUuid& id, const QUuid& filing);
    // The flow's filing that this model shows: the one a countdown was started for, which may be
    // another than the wait it follows (a change asked for again).
    QUuid shownFiling() const;
    void updateTimeRemaining();
    void updateTimeRemaining(Clock::TimePoint now);
    void showRunResult(SafeWallWaitService::RunResult result);
    void armTick();
    void stopTick();
    void onTick();
    void onWaitStateChanged(const QUuid& id, SafeWallWaitService::State state);
    void setError(const QString& error);
    void setLoading(bool isLoading);

    BlockActionNavigationFlow& flow_;
    SafeWallConfigStore& store_;
    SafeWallWaitService& waits_;
    const Clock& clock_;
    Scheduler& scheduler_;
    SafeWallStrings strings_;
    std::optional<QUuid> modeId_;
    QUuid filing_;
    std::optional<Clock::TimePoint> deadline_;
    double timeRemaining_ = 0;
    bool isCountdownStarted_ = false;
    bool isKept_ = false;
    ErrorAlertPresenter errorAlert_;
    bool isLoading_ = false;
    QString runningNote_;
    Scheduler::Token tick_ = 0;
};

} // namespace qst
