#pragma once

#include <functional>
#include <memory>

class QObject;
class QQmlEngine;

namespace qst {

// The application's one QML engine for its own windows, made when a window first needs it and let
// go once no window holds it any more, so that an application idling in the tray carries no QML
// engine, no compiled pages and no script heap. The next window makes a new one. Main thread only.
//
// Once the last engine went and the event loop ran again, with no new engine made meanwhile, the
// application is idle without a window: the pages of code and read-only data that the windows used
// are then given back to the system (releaseCleanFilePages()). This happens once for each closing
// of the last window, never while a window is open.
class SharedQmlEngine {
public:
    // `install` readies each new engine (import paths, types) before any page is made with it.
    explicit SharedQmlEngine(std::function<void(QQmlEngine&)> install);
    // `releaseIdlePages` in place of releaseCleanFilePages().
    SharedQmlEngine(std::function<void(QQmlEngine&)> install, std::function<void()> releaseIdlePages);
    ~SharedQmlEngine();

    SharedQmlEngine(const SharedQmlEngine&) = delete;
    SharedQmlEngine& operator=(const SharedQmlEngine&) = delete;

    // The living engine, or a new one when none lives. The engine lives while a holder keeps it.
    std::shared_ptr<QQmlEngine> acquire();

    // Whether an engine lives now.
    bool isAlive() const { return !engine_.expired(); }
    // How many engines were made so far.
    int madeCount() const { return madeCount_; }

private:
    void releaseIdlePagesLater();

    std::function<void(QQmlEngine&)> install_;
    std::function<void()> releaseIdlePages_;
    std::weak_ptr<QQmlEngine> engine_;
    // The receiver of the idle work queued after an engine went: a queued call whose receiver is
    // gone is dropped, and an engine that outlives this object queues none.
    std::shared_ptr<QObject> idleWork_;
    bool releasePending_ = false;
    int madeCount_ = 0;
};

} // namespace qst
