#include "X11TestFixture.h"

#include "QSTPlatform/linux/X11ActiveWindow.h"

namespace qst {
namespace {

class X11ActiveWindowTest : public test::X11Test {
protected:
    // Sets `window`'s 32-bit property `name` of `type` to `value` (none: removes it), and waits
    // until the server has taken it.
    void setProperty(xcb_window_t window, const char* name, xcb_atom_t type, std::optional<uint32_t> value)
    {
        if (value) {
            xcb_change_property(
                probe.connection(), XCB_PROP_MODE_REPLACE, window, probe.atom(name), type, 32, 1, &*value);
        } else {
            xcb_delete_property(probe.connection(), window, probe.atom(name));
        }
        // Read back on the same connection: the change is done once the answer comes.
        probe.values(window, name);
    }
};

// The person worked in the active application since a time when its user time (the time of the
// last key or click in it, as its client keeps it) is later, on the X server's wrapping clock.
TEST_F(X11ActiveWindowTest, AnotherApplicationHadInputSinceATimeByItsUserTime)
{
    test::X11TestClient& other = startWindow({ QStringLiteral("--class"), QStringLiteral("other,Other") });
    ASSERT_TRUE(waitUntilActive(other.window()));
    ASSERT_TRUE(anotherApplicationIsActive());
    const uint32_t now = windowSystemTimeNow();
    ASSERT_NE(now, 0u);
    // A window of the client's that holds its user time, as some clients keep it apart.
    const xcb_window_t timeWindow = xcb_generate_id(probe.connection());
    xcb_create_window(probe.connection(), XCB_COPY_FROM_PARENT, timeWindow, probe.root(), 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

    struct Case {
        const char* name;
        uint32_t since;
        // On the active window itself; none: it keeps no user time there.
        std::optional<uint32_t> userTime;
        // On the window its _NET_WM_USER_TIME_WINDOW names; none: it names none.
        std::optional<uint32_t> onTimeWindow;
        bool expected;
    };
    const std::vector<Case> cases {
        { "input after the time", now, now + 1, std::nullopt, true },
        { "input at the time", now, now, std::nullopt, false },
        { "input before the time", now, now - 5000, std::nullopt, false },
        { "no user time", now, std::nullopt, std::nullopt, false },
        { "later on its user-time window", now, now - 5000, now + 1, true },
        { "earlier on its user-time window", now, now + 1, now - 5000, false },
        { "after the time, across the clock's wrap", 0xffffff00u, 0x10u, std::nullopt, true },
        { "before the time, across the clock's wrap", 0x10u, 0xffffff00u, std::nullopt, false },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        setProperty(other.window(), "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL, item.userTime);
        setProperty(other.window(), "_NET_WM_USER_TIME_WINDOW", XCB_ATOM_WINDOW,
            item.onTimeWindow ? std::optional<uint32_t>(timeWindow) : std::nullopt);
        setProperty(timeWindow, "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL, item.onTimeWindow);
        EXPECT_EQ(anotherApplicationHadInputSince(item.since), item.expected);
    }
    xcb_destroy_window(probe.connection(), timeWindow);

    // Nobody holds the keys once it is gone.
    clients.clear();
    ASSERT_TRUE(test::waitUntil([&] { return !anotherApplicationIsActive(); }));
    EXPECT_FALSE(anotherApplicationHadInputSince(now - 5000));
}

} // namespace
} // namespace qst
