#pragma once

// The engine as the application puts it together on an X11 desktop (EngineAssembly, through LinuxEngine), against real
// windows of other processes on the X server that scripts/test starts, the real HTTP client and
// the fake service. The test names the other applications through desktop entries of its own,
// in a temporary XDG data folder. Ticks run on the engine's own timer: tests wait on conditions.

#include "AccessibilityBusSwitch.h"
#include "Async.h"
#include "FakeService.h"
#include "OffscreenByDefault.h"
#include "X11Probe.h"
#include "X11TestClient.h"

#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClient.h"
#include "Quellstay/Engine/LinuxEngine.h"
#include "Quellstay/Engine/Shields/TKBlockerWindow.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace qst::test {

class EngineEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto reason = withoutX11()) {
            GTEST_SKIP() << *reason;
        }
        ASSERT_TRUE(probe.ok());
        ASSERT_TRUE(dataHome.isValid() && usageFolder.isValid());
        ASSERT_TRUE(QDir(dataHome.path()).mkpath(QStringLiteral("applications")));
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        savedBaseUrl = qgetenv("QUELLSTAY_API_BASE_URL");
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(fake.baseUrl()));
        LazyURL::resetAll();
        fake.respondToOthers({ .status = 200, .body = "{}" });

        // The engine only observes while the accessibility bus is on.
        const std::optional<bool> enabled = AccessibilityBusSwitch::get();
        if (!enabled) {
            GTEST_SKIP() << "no accessibility bus launcher on the session bus";
        }
        savedAccessibility = enabled;
        ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    }

    void TearDown() override
    {
        engine.reset();
        clients.clear();
        drainEvents();
        // A read of the desktop entries that the engine left under way ends first.
        QThreadPool::globalInstance()->waitForDone();
        if (savedAccessibility) {
            AccessibilityBusSwitch::set(*savedAccessibility);
        }
        restore("XDG_DATA_HOME", savedDataHome);
        restore("QUELLSTAY_API_BASE_URL", savedBaseUrl);
        LazyURL::resetAll();
    }

    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }

    void writeDesktopEntry(const QString& id, const QByteArray& text)
    {
        QFile file(dataHome.path() + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The engine over the real desktop, once it has read the desktop entries (in the background);
    // built after they are written. `clock` must outlive it.
    LinuxEngine& makeEngine(AccessibilityReader& reader, const Clock& clock = Clock::system())
    {
        makeEngine(reader, clock, nullptr);
        EXPECT_TRUE(waitUntil([&] { return engine->workspace().hasReadDesktopEntries(); }))
            << "the desktop entries were not read";
        return *engine;
    }

    // The engine over the real desktop, reading the desktop entries from `desktopEntries` (the
    // session's when null) without waiting for them.
    LinuxEngine& makeEngine(
        AccessibilityReader& reader, const Clock& clock, std::shared_ptr<DesktopEntrySource> desktopEntries)
    {
        engine = std::make_unique<LinuxEngine>(reader, network, usageFolder.path(), clock, std::move(desktopEntries));
        QObject::connect(&engine->observer().timer(), &QTimer::timeout, [this] { ++ticks; });
        return *engine;
    }

    // Starts observation as the application does after a configuration change.
    void startObserving(std::vector<TriggerBlockModel> rules, std::vector<WordModel> keywords = {},
        std::vector<WordModel> safeWords = {}, bool blocker = true, bool monitor = true)
    {
        engine->service().stopObserving();
        engine->observer().startObserving(ObservationRules { SharedList<TriggerBlockModel>(std::move(rules)), {},
            SharedList<WordModel>(std::move(keywords)), SharedList<WordModel>(std::move(safeWords)), monitor, blocker,
            blocker, monitor });
        engine->service().registerForTerminations();
    }

    X11TestClient& startWindow(const QStringList& arguments)
    {
        auto client = X11TestClient::testWindow(arguments, probe);
        if (!client) {
            ADD_FAILURE() << "the test window did not come up";
            std::abort();
        }
        clients.push_back(std::move(client));
        return *clients.back();
    }

    bool waitUntilActive(xcb_window_t window)
    {
        return waitUntil([&] { return probe.activeWindow() == window; }, kHangBound);
    }

    // The shield over `window` of the application `bundleID`, once a tick has put it there.
    TKBlockerWindow* waitForShield(xcb_window_t window, const QString& bundleID)
    {
        const BlockerViewContainer* container = nullptr;
        waitUntil(
            [&] {
                container = engine->observer().blockedViews().find(QString::number(window), bundleID);
                return container != nullptr;
            },
            kHangBound);
        return container ? container->window.get() : nullptr;
    }

    // Waits until the shield lies exactly on `frame`, on screen.
    ::testing::AssertionResult waitUntilCovers(xcb_window_t shield, const QRect& frame)
    {
        if (waitUntil([&] { return probe.isViewable(shield) && probe.outerFrame(shield) == frame; }, kHangBound)) {
            return ::testing::AssertionSuccess();
        }
        const QRect actual = probe.outerFrame(shield).value_or(QRect());
        return ::testing::AssertionFailure()
            << "shield at " << actual.x() << "," << actual.y() << " " << actual.width() << "x" << actual.height()
            << (probe.isViewable(shield) ? "" : " (not viewable)") << ", wanted " << frame.x() << "," << frame.y()
            << " " << frame.width() << "x" << frame.height();
    }

    // Clicks the shield's Close button, as the user does.
    static void pressClose(TKBlockerWindow& shield)
    {
        ASSERT_TRUE(shield.hasShieldView());
        const QPointF centre = shield.layout().closeButton.center();
        QTest::mouseClick(&shield, Qt::LeftButton, {}, centre.toPoint());
    }

    static xcb_window_t idOf(const QWindow* window) { return xcb_window_t(window->winId()); }

    X11Probe probe;
    FakeService fake;
    NetworkClient network;
    QTemporaryDir dataHome;
    QTemporaryDir usageFolder;
    std::unique_ptr<LinuxEngine> engine;
    std::vector<std::unique_ptr<X11TestClient>> clients;
    int ticks = 0;

private:
    QByteArray savedDataHome;
    QByteArray savedBaseUrl;
    std::optional<bool> savedAccessibility;
};

} // namespace qst::test
