#pragma once

#include "Quellstay/SafeWall/SafeWallActionRecord.h"

#include "QSTShared/Clock.h"
#include "QSTShared/Scheduler.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace qst {

class BlockActionNavigationFlow;
class SafeWallWaitService;

// Whether one change (an action described as data) waits at the Safe Wall, for the control that
// makes the change: a short text such as "Turns off in 42 min" while its wait runs, and the way
// back to that wait's countdown, where it can be cancelled. The text follows the wait service and
// is renewed as the minutes pass. Main thread only; everything given must outlive it.
class SafeWallPendingChange : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPending READ isPending NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    // `verb` opens the text ("Turns off").
    SafeWallPendingChange(SafeWallWaitService& waits, BlockActionNavigationFlow& flow, const Clock& clock,
        Scheduler& scheduler, SafeWallActionRecord action, QString verb, QObject* parent = nullptr);
    ~SafeWallPendingChange() override;

    // The wait of the change; none while it has no wait that is still to run or has failed.
    std::optional<QUuid> waitId() const;
    bool isPending() const { return waitId().has_value(); }
    // "Turns off in 42 min", "Turns off in 2 h 5 min", "Turns off now" (the change is being sent),
    // "Turns off once you sign in again" (the wait has passed and holds while the service refuses
    // the session), "Turns off: sending failed" (tried again from the countdown); empty while not
    // pending.
    QString text() const;
    // Opens the gate's sheet at the wait's countdown; false when nothing waits.
    Q_INVOKABLE bool show();

signals:
    void changed();

private:
    void update();
    void armTick();

    SafeWallWaitService& waits_;
    BlockActionNavigationFlow& flow_;
    const Clock& clock_;
    Scheduler& scheduler_;
    SafeWallActionRecord action_;
    QString verb_;
    Scheduler::Token tick_ = 0;
};

} // namespace qst
