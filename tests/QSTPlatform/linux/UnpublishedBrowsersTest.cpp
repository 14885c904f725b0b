#include "QSTPlatform/linux/UnpublishedBrowsers.h"

#include "Async.h"
#include "FakeDesktopNotices.h"
#include "LogCapture.h"

#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

namespace qst {
namespace {

RunningApplication browser(qint64 process, const char* name)
{
    return { process, QStringLiteral("chromium"), QString::fromUtf8(name) };
}

TEST(UnpublishedBrowsers, NamesEachBrowserAndWhatToDo)
{
    struct Case {
        QStringList names;
        QString title;
        QString text;
    };
    const Case cases[] = {
        { {}, {}, {} },
        { { QStringLiteral("Chromium") }, QStringLiteral("Restart Chromium once"),
            QStringLiteral("Chromium was started before accessibility was switched on, so Quellstay cannot read its "
                           "tabs and website rules do not hold in it. Quit Chromium and start it again once.") },
        { { QStringLiteral("Chromium"), QStringLiteral("Brave") }, QStringLiteral("Restart Chromium and Brave once"),
            QStringLiteral("Chromium and Brave were started before accessibility was switched on, so Quellstay cannot "
                           "read their tabs and website rules do not hold in them. Quit them and start them again "
                           "once.") },
        { { QStringLiteral("Chromium"), QStringLiteral("Brave"), QStringLiteral("Vivaldi") },
            QStringLiteral("Restart Chromium, Brave and Vivaldi once"),
            QStringLiteral("Chromium, Brave and Vivaldi were started before accessibility was switched on, so "
                           "Quellstay cannot read their tabs and website rules do not hold in them. Quit them and "
                           "start them again once.") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnpublishedBrowsers::noticeTitle(c.names), c.title) << c.names.join(u',').toStdString();
        EXPECT_EQ(UnpublishedBrowsers::noticeText(c.names), c.text) << c.names.join(u',').toStdString();
    }
}

// One notice per browser process; the list names each browser once and lets go of the processes
// that ended.
TEST(UnpublishedBrowsers, TellsOncePerProcessAndForgetsThoseThatEnded)
{
    QList<std::pair<QString, QString>> shown;
    std::set<qint64> running { 101, 102, 201 };
    UnpublishedBrowsers browsers(
        [&](const QString& title, const QString& text) {
            shown.append({ title, text });
        },
        [&](qint64 process) { return running.count(process) > 0; });
    QSignalSpy changed(&browsers, &UnpublishedBrowsers::changed);
    EXPECT_TRUE(browsers.notice().isEmpty());

    browsers.add(browser(101, "Chromium"));
    browsers.add(browser(101, "Chromium"));
    browsers.add(browser(102, "Chromium"));
    browsers.add(browser(201, "Brave"));
    browsers.add(browser(0, "Nothing"));
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.value(0).first, QStringLiteral("Restart Chromium once"));
    EXPECT_EQ(shown.value(2).first, QStringLiteral("Restart Brave once"));
    EXPECT_EQ(browsers.names(), QStringList({ QStringLiteral("Chromium"), QStringLiteral("Brave") }));
    EXPECT_EQ(changed.size(), 3);

    // One of the two Chromium processes ends: Chromium is still to be restarted.
    running.erase(101);
    browsers.refresh();
    EXPECT_EQ(browsers.names(), QStringList({ QStringLiteral("Chromium"), QStringLiteral("Brave") }));
    running.erase(102);
    running.erase(201);
    browsers.refresh();
    EXPECT_TRUE(browsers.names().isEmpty());
    EXPECT_TRUE(browsers.notice().isEmpty());
    EXPECT_EQ(changed.size(), 5);
    // A browser started later under the number of a process that ended is a new browser: it is
    // told of and named.
    running.insert(101);
    browsers.add(browser(101, "Chromium"));
    EXPECT_EQ(shown.size(), 4);
    EXPECT_EQ(browsers.names(), QStringList({ QStringLiteral("Chromium") }));
    browsers.add(browser(101, "Chromium"));
    EXPECT_EQ(shown.size(), 4);
}

// The list looks by itself for the processes that ended.
TEST(UnpublishedBrowsers, ABrowserThatQuitsLeavesTheListByItself)
{
    bool running = true;
    UnpublishedBrowsers browsers({}, [&](qint64) { return running; });
    browsers.add(browser(4711, "Chromium"));
    running = false;
    EXPECT_TRUE(test::waitUntil([&] { return browsers.names().isEmpty(); }));
}

TEST(UnpublishedBrowsers, ProcessIsRunning)
{
    EXPECT_TRUE(UnpublishedBrowsers::processIsRunning(QCoreApplication::applicationPid()));
    EXPECT_FALSE(UnpublishedBrowsers::processIsRunning(0));
    EXPECT_FALSE(UnpublishedBrowsers::processIsRunning(-1));
}

// Over the session bus, to the desktop's notice service; without one, a warning once.
TEST(UnpublishedBrowsers, DesktopNoticesReachTheDesktopsServiceOrAreLoggedOnce)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    {
        test::FakeDesktopNotices desktop;
        ASSERT_TRUE(desktop.ok());
        const UnpublishedBrowsers::Notify notify = UnpublishedBrowsers::desktopNotices(bus);
        notify(QStringLiteral("Restart Chromium once"), QStringLiteral("Quit Chromium and start it again once."));
        ASSERT_TRUE(test::waitUntil([&] { return !desktop.notices().isEmpty(); }));
        EXPECT_EQ(desktop.notices(),
            QList<test::FakeDesktopNotices::Notice>({ { QStringLiteral("Quellstay"),
                QStringLiteral("Restart Chromium once"), QStringLiteral("Quit Chromium and start it again once.") } }));
    }
    const QDBusMessage activatable = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    if (activatable.arguments().value(0).toStringList().contains(QStringLiteral("org.freedesktop.Notifications"))) {
        GTEST_SKIP() << "the session bus starts a notice service of its own";
    }
    test::LogCapture log;
    const UnpublishedBrowsers::Notify notify = UnpublishedBrowsers::desktopNotices(bus);
    notify(QStringLiteral("Restart Chromium once"), QStringLiteral("Quit Chromium and start it again once."));
    notify(QStringLiteral("Restart Brave once"), QStringLiteral("Quit Brave and start it again once."));
    const auto warnings = [&] {
        int count = 0;
        for (const std::string& line : log.lines()) {
            count += line.rfind("warning|The desktop shows no notices (", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(test::waitUntil([&] { return warnings() > 0; }));
    test::drainEvents();
    EXPECT_EQ(warnings(), 1);
}

} // namespace
} // namespace qst
