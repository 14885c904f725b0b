#pragma once

#include "QSTShared/Scheduler.h"

#include <chrono>
#include <functional>

namespace qst {

// The life of a transient overlay (a banner, a partner's decision card): each time the overlay
// comes into view it schedules its own clearing `lifetime` later; the close button cancels that
// and clears at once; a tap clears; leaving the view cancels. While the person holds it (the
// keyboard's focus or the pointer on it) the clearing waits; let go, in view, it is cleared
// `lifetime` later. `clear` sets the shown value absent. Main thread only.
class TransientPresenter {
public:
    TransientPresenter(Scheduler& scheduler, std::chrono::milliseconds lifetime, std::function<void()> clear);
    ~TransientPresenter();

    TransientPresenter(const TransientPresenter&) = delete;
    TransientPresenter& operator=(const TransientPresenter&) = delete;

    // The overlay came into view: clear it `lifetime` from now (instead of any earlier plan).
    void didAppear();
    // The close button: cancel the planned clearing, then clear now.
    void close();
    // A tap on the overlay: clear now. The plan stays until the overlay leaves the view.
    void dismiss();
    // The overlay left the view, for any reason: cancel the planned clearing.
    void didDisappear();
    // The person holds the overlay (true) or let it go (false): see above.
    void setHeld(bool held);

    // Whether a clearing is planned.
    bool isScheduled() const { return token_ != 0; }

private:
    void cancel();
    // Plans the clearing `lifetime` from now, unless the overlay is held.
    void plan();

    Scheduler& scheduler_;
    std::chrono::milliseconds lifetime_;
    std::function<void()> clear_;
    Scheduler::Token token_ = 0;
    bool inView_ = false;
    bool held_ = false;
};

} // namespace qst
