#pragma once

#include <QtGlobal>

namespace qst {

// That a piece of work answers the person, and when they asked for it: the window system's time
// (the X server's clock, in milliseconds) of the key, click or touch that started it, or of their
// request by another road (a tray's menu, a second start, an accessibility action). It goes with
// the work it starts, however late that work opens a window: the window it leads to may take the
// keys. The default one is nobody's: the application's own work (a timer, an answer of the service).
// A plain value: pass it on with the work.
class PersonRequest {
public:
    PersonRequest() = default;
    // The person asked at `time` on the window system's clock (0 where it tells none).
    static PersonRequest at(quint32 time)
    {
        PersonRequest request;
        request.persons_ = true;
        request.time_ = time;
        return request;
    }

    bool isPersons() const { return persons_; }
    explicit operator bool() const { return persons_; }
    // 0 for the application's own work, and where the window system tells no time.
    quint32 time() const { return time_; }

    friend bool operator==(const PersonRequest&, const PersonRequest&) = default;

private:
    bool persons_ = false;
    quint32 time_ = 0;
};

} // namespace qst
