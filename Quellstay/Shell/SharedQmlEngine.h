#pragma once

#include <functional>
#include <memory>

class QQmlEngine;

namespace qst {

// The application's one QML engine for its own windows, made when a window first needs it and let
// go once no window holds it any more, so that an application idling in the tray carries no QML
// engine, no compiled pages and no script heap. The next window makes a new one. Once an engine
// went, the allocator gives the memory it freed back to the system. Main thread only.
class SharedQmlEngine {
public:
    // `install` readies each new engine (import paths, types) before any page is made with it.
    explicit SharedQmlEngine(std::function<void(QQmlEngine&)> install);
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
    std::function<void(QQmlEngine&)> install_;
    std::weak_ptr<QQmlEngine> engine_;
    int madeCount_ = 0;
};

} // namespace qst
