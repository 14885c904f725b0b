// The application's borderless windows move only while they are dragged. A press released within a
// few milliseconds (a touchpad's tap) on a part of a window that no control takes, on its header's
// bar or on a disabled button, and then a pointer that wanders away: the window stays where it is.
// The pointer's button is pressed and released through the X server's test extension (xdotool),
// as a touchpad does, and the window's place is read from the X server.
//
// A window that had started to follow the pointer after the tap would follow its wandering too
// (and take the next press as the end of its move): the drag that follows would then not leave it
// exactly that drag's distance from where it was. So the test waits, once the application has
// taken the tap, for that place, and for the window to stay there once the pointer moves on.

#include "ScenarioFixture.h"

namespace qst::test {
namespace {

class WindowMove : public XInputScenario {
protected:
    // Runs xdotool with `arguments`: its commands follow each other without delay.
    static void input(const QStringList& arguments)
    {
        ASSERT_TRUE(xdotool(arguments)) << arguments.join(QLatin1Char(' ')).toStdString();
    }

    static QStringList moveTo(QPoint at)
    {
        return { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) };
    }

    // The name of the element with the keyboard focus, as the bus reports it (the innermost of
    // those that say they have it); empty when none has it.
    QString focusedName()
    {
        std::optional<AtSpiUiDriver::Element> found;
        for (const AtSpiUiDriver::Element& element : driver->elements()) {
            if (atspi::hasState(element.states, atspi::stateFocused) && element.showing()
                && (!found || element.depth >= found->depth)) {
                found = element;
            }
        }
        return found ? found->name : QString();
    }

    // Where the window titled `title` lies on the screen.
    std::optional<QRect> placeOf(const QString& title)
    {
        const auto window = app.windowTitled(probe, title);
        return window ? probe.rectangle(*window) : std::nullopt;
    }

    // Taps at `at` (on the screen), lets the pointer wander away, then drags from where it has
    // gone by `by`: the window titled `title` ends exactly `by` from where it was, and stays there
    // once the pointer moves on. `wander` must end on a part of the window that no control takes.
    void tapWanderThenDrag(const QString& title, QPoint at, QPoint wander, QPoint by)
    {
        const std::optional<QRect> start = placeOf(title);
        ASSERT_TRUE(start) << title.toStdString() << failureContext();

        // The tap: the button goes down and up at once.
        const QString focusBefore = focusedName();
        input(moveTo(at)
            + QStringList {
                QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mouseup"), QStringLiteral("1") });
        // Tab, and the focus moves: the application has taken the tap (its events come in order),
        // and so would have asked the window manager for a move by now.
        input(QStringList { QStringLiteral("key"), QStringLiteral("Tab") });
        ASSERT_TRUE(waitUntil([&] { return focusedName() != focusBefore; }, kHangBound, appRunning))
            << title.toStdString() << ": the focus stayed on \"" << focusBefore.toStdString()
            << "\" (did a move of the window manager take the key?)" << failureContext();
        for (int step = 1; step <= 4; ++step) {
            input(moveTo(at + wander * step / 4));
        }

        // A drag from there.
        const QPoint from = at + wander;
        input(QStringList { QStringLiteral("mousedown"), QStringLiteral("1") });
        for (int step = 1; step <= 4; ++step) {
            input(moveTo(from + by * step / 4));
        }
        input(QStringList { QStringLiteral("mouseup"), QStringLiteral("1") });
        const QPoint expected = start->topLeft() + by;
        const auto isAt = [&](QPoint place) {
            const std::optional<QRect> now = placeOf(title);
            return now && now->topLeft() == place;
        };
        if (!waitUntil([&] { return isAt(expected); }, kHangBound, appRunning)) {
            const QPoint now = placeOf(title).value_or(QRect()).topLeft();
            FAIL() << title.toStdString() << " is at " << now.x() << "," << now.y() << ", not " << expected.x() << ","
                   << expected.y() << " (it was at " << start->x() << "," << start->y() << ")";
        }

        // The pointer moves on: the released window stays.
        input(moveTo(from + by + QPoint(60, 40)));
        input(moveTo(from + by + QPoint(-50, 30)));
        EXPECT_TRUE(isAt(expected)) << title.toStdString();
    }
};

TEST_F(WindowMove, ATapOnAWindowsBackgroundMovesNothing)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    // The welcome window's picture, its right half: no control there.
    const QRect welcome = *placeOf(kWelcomeTitle);
    tapWanderThenDrag(kWelcomeTitle, welcome.topLeft() + QPoint(540, 250), QPoint(40, 30), QPoint(70, 50));
}

TEST_F(WindowMove, ATapOnTheHeaderOrOnADisabledButtonMovesNothing)
{
    launchSignedIn();
    // The middle of the main window's header bar, between the logo and the buttons.
    const QRect main = *placeOf(kMainTitle);
    ASSERT_NO_FATAL_FAILURE(
        tapWanderThenDrag(kMainTitle, main.topLeft() + QPoint(300, 20), QPoint(60, 0), QPoint(-80, 40)));

    // The rule wizard's "Next" on the applications and websites page, disabled until one is chosen.
    openTheRuleWizard(QStringLiteral("Websites or Apps"));
    const auto next = driver->waitFor(kButton, QStringLiteral("Next"));
    ASSERT_TRUE(next) << failureContext();
    // AT-SPI's state "enabled" (ATSPI_STATE_ENABLED).
    ASSERT_FALSE(atspi::hasState(next->states, atspi::State(8))) << "the page's \"Next\" is not disabled";
    const std::optional<QRect> button = driver->extents(*next);
    ASSERT_TRUE(button && button->width() > 60) << failureContext();
    tapWanderThenDrag(kMainTitle, button->center() - QPoint(20, 0), QPoint(40, 0), QPoint(50, 60));
}

} // namespace
} // namespace qst::test
