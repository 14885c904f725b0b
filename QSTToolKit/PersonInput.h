#pragma once

#include "QSTToolKit/PersonRequest.h"

#include <functional>
#include <optional>

class QEvent;

namespace qst {

// Which request of the person's the code running now answers. A key, click or touch of theirs is
// one while a window of the application handles it (a Delivery, from the window's event()); a
// request that reaches the application by another road (the tray's menu or icon, also where a
// panel tells of the click over D-Bus, a second start, an accessibility action) while a Scope
// lives. Only what runs then, within that handling, answers it: a timer or an answer of the service
// handled afterwards, in the same turn of the event loop or later, is the application's own.
// Work that goes on later (after a queued call, a timer, an answer of the service) carries the
// request as a value and hands it on: as an argument, or as a Scope around the call of code that
// asks for current(). Also keeps the time of the person's last input in the application. Main
// thread only.
class PersonInput final {
public:
    PersonInput() = delete;

    // The request being answered now; nobody's outside every Delivery and Scope.
    static PersonRequest current();
    // The time, on the window system's clock, of the person's last key, click or touch in the
    // application, or of their last request by another road; 0 before the first.
    static quint32 lastInputTime();
    // A request of the person's that arrives now by another road than an input event: stamped
    // with the window system's time of now, which is also the time of their last input here.
    static PersonRequest arrivingNow();
    // The window system's clock that arrivingNow() reads (0: it tells no time); none by default.
    static void useWindowSystemClock(std::function<quint32()> clock);

    // While it lives, `request` is the one answered (nobody's: none is); the one before comes back
    // at its end.
    class Scope {
    public:
        explicit Scope(const PersonRequest& request);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PersonRequest outer_;
    };

    // The handling of `event` by a window of the application: while it lives, a key, click or
    // touch that the window system delivered is the person's request, at the event's time.
    // Any other event leaves the request as it is.
    class Delivery {
    public:
        explicit Delivery(const QEvent& event);
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

    private:
        std::optional<Scope> scope_;
    };
};

} // namespace qst
