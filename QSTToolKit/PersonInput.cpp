#include "QSTToolKit/PersonInput.h"

#include <QEvent>
#include <QInputEvent>

namespace qst {
namespace {

struct PersonInputState {
    // The request that the code running now answers.
    PersonRequest answered;
    std::optional<quint32> lastInput;
    std::function<quint32()> windowSystemClock;
};

PersonInputState& personInput()
{
    static PersonInputState state;
    return state;
}

// Keeps `time` as the person's last input, unless a later one is kept: the window system's clock
// wraps round (every 49.7 days), so later is nearer ahead, not larger.
void noteInput(quint32 time)
{
    std::optional<quint32>& last = personInput().lastInput;
    if (!last || qint32(time - *last) > 0) {
        last = time;
    }
}

} // namespace

PersonRequest PersonInput::current()
{
    return personInput().answered;
}

quint32 PersonInput::lastInputTime()
{
    return personInput().lastInput.value_or(0);
}

PersonRequest PersonInput::arrivingNow()
{
    const std::function<quint32()>& clock = personInput().windowSystemClock;
    const quint32 now = clock ? clock() : 0;
    if (now != 0) {
        noteInput(now);
    }
    return PersonRequest::at(now);
}

void PersonInput::useWindowSystemClock(std::function<quint32()> clock)
{
    personInput().windowSystemClock = std::move(clock);
}

PersonInput::Scope::Scope(const PersonRequest& request) : outer_(personInput().answered)
{
    personInput().answered = request;
}

PersonInput::Scope::~Scope()
{
    personInput().answered = outer_;
}

PersonInput::Delivery::Delivery(const QEvent& event)
{
    // Only what the window system delivers: the application's own events are nobody's input.
    if (!event.spontaneous()) {
        return;
    }
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        // A press is the person's input; a release only ends what a press began (a click acts
        // on it), and may come later than the press that asked.
        noteInput(quint32(static_cast<const QInputEvent&>(event).timestamp()));
        break;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
        break;
    default:
        return;
    }
    scope_.emplace(PersonRequest::at(quint32(static_cast<const QInputEvent&>(event).timestamp())));
}

} // namespace qst
