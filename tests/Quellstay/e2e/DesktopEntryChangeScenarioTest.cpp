// An application's desktop entry that changes while its windows are open (an update of the
// application, the person's own edit): its windows are named anew within a few seconds, so that a
// window whose entry now names a ruled application is shielded, whether the entry was rewritten in
// place or replaced by a file renamed over it.

#include "ScenarioFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <iostream>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

QByteArray entryNaming(const QByteArray& name, const QByteArray& windowClass)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nStartupWMClass=" + windowClass + "\nExec=/opt/"
        + windowClass + "\n";
}

TEST_F(Scenario, AWindowIsNamedAnewOnceItsDesktopEntryChanges)
{
    ASSERT_FALSE(ruleForThePad().empty());
    const struct {
        const char* name;
        QString id;
        QByteArray windowClass;
        QString geometry;
        bool inPlace;
    } cases[] = {
        { "rewritten in place", QStringLiteral("zed-shell"), "H3Two", QStringLiteral("420x300+120+120"), true },
        { "replaced by a file renamed over it", QStringLiteral("zed-term"), "H3Three",
            QStringLiteral("420x300+640+360"), false },
    };
    for (const auto& testCase : cases) {
        writeDesktopEntry(testCase.id, entryNaming("Zed Shell", testCase.windowClass));
    }
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto window = X11TestClient::testWindow(
            { QStringLiteral("--class"),
                QString::fromLatin1(testCase.windowClass.toLower() + ',' + testCase.windowClass),
                QStringLiteral("--geometry"), testCase.geometry },
            probe);
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == window->window(); }, kHangBound));
        const QRect frame = *probe.outerFrame(window->window());
        // The window is named by its entry as it is ("Zed Shell", under no rule) over a few ticks.
        EXPECT_FALSE(waitUntil([&] { return app.windowCovering(probe, frame).has_value(); }, 3s, appRunning))
            << "shielded before its entry named the ruled application";

        const QString path
            = app.dataHome() + QStringLiteral("/applications/") + testCase.id + QStringLiteral(".desktop");
        const QByteArray ruled = entryNaming("E2E Pad", testCase.windowClass);
        if (testCase.inPlace) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(ruled), ruled.size());
        } else {
            QSaveFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(ruled), ruled.size());
            ASSERT_TRUE(file.commit());
        }
        QElapsedTimer sinceChange;
        sinceChange.start();
        ASSERT_TRUE(waitUntil([&] { return app.windowCovering(probe, frame).has_value(); }, 10s, appRunning))
            << "the window was not shielded within 10 s of its entry naming the ruled application" << failureContext();
        std::cout << "[ figure ] " << testCase.name << ": shielded " << sinceChange.elapsed() / 1000.0
                  << " s after the change\n";
    }
}

} // namespace
} // namespace qst::test
