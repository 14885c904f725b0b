#include "EngineEndToEndFixture.h"

#include "FakeAccessibilityReader.h"

#include <QProcess>

namespace qst {
namespace {

// The application that the rule names: its desktop entry gives it its identifier and name.
const QString kPadId = QStringLiteral("qst-e2e-pad");
const QByteArray kPadEntry = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=E2E Pad\n"
                             "StartupWMClass=QstE2ePad\n"
                             "Exec=/opt/qst-e2e/pad\n";

TriggerBlockModel padRule()
{
    TriggerBlockModel rule;
    rule.id = "pad-rule";
    rule.trigger.blocking = "blocking";
    rule.trigger.triggers.appNames = { "E2E Pad" };
    rule.situation = SituationEnum::openApps;
    rule.timeframe = TimeframeEnum::anytime;
    return rule;
}

class ApplicationRuleEndToEnd : public test::EngineEndToEnd {
protected:
    // The pad in front under observation of its rule; null when the test already failed.
    test::X11TestClient* padInFront()
    {
        writeDesktopEntry(kPadId, kPadEntry);
        test::X11TestClient& pad = startWindow({ QStringLiteral("--class"), QStringLiteral("qstE2ePad,QstE2ePad"),
            QStringLiteral("--geometry"), QStringLiteral("520x420+180+140") });
        if (!waitUntilActive(pad.window())) {
            ADD_FAILURE() << "the pad did not become active";
            return nullptr;
        }
        makeEngine(reader);
        startObserving({ padRule() });
        if (!engine->observer().isObserving()) {
            ADD_FAILURE() << "observation did not start";
            return nullptr;
        }
        return &pad;
    }

    test::FakeAccessibilityReader reader;
};

TEST_F(ApplicationRuleEndToEnd, ARuledApplicationIsCoveredExactlyStaysInFrontAndCloseEndsIt)
{
    test::X11TestClient* pad = padInFront();
    ASSERT_TRUE(pad);
    const auto front = engine->workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, pad->pid());
    EXPECT_EQ(front->bundleIdentifier, kPadId);

    TKBlockerWindow* shield = waitForShield(pad->window(), kPadId);
    ASSERT_TRUE(shield);
    EXPECT_LE(ticks, 2);
    const QRect frame = *probe.outerFrame(pad->window());
    ASSERT_TRUE(waitUntilCovers(idOf(shield), frame));
    EXPECT_TRUE(probe.isDrawnAbove(idOf(shield), pad->window()));

    // The window manager has taken the shield on and made its focus decision: the pad is still
    // the front application, for the X server and for the engine, over further ticks.
    ASSERT_TRUE(test::waitUntil([&] { return probe.isClient(idOf(shield)); }, test::kHangBound));
    const int seen = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= seen + 2; }, test::kHangBound));
    EXPECT_EQ(probe.activeWindow(), pad->window());
    EXPECT_EQ(engine->workspace().frontmostApplication()->processIdentifier, pad->pid());
    EXPECT_FALSE(shield->isActive());
    EXPECT_EQ(engine->observer().blockedViews().containers().size(), 1u);
    EXPECT_EQ(probe.outerFrame(idOf(shield)), frame);

    // Close ends the pad's process; the shield goes with it.
    pressClose(*shield);
    ASSERT_TRUE(pad->waitForExit());
    EXPECT_EQ(pad->process().exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(
        test::waitUntil([&] { return engine->observer().blockedViews().containers().empty(); }, test::kHangBound));
}

TEST_F(ApplicationRuleEndToEnd, WhenTheApplicationQuitsItsShieldGoes)
{
    test::X11TestClient* pad = padInFront();
    ASSERT_TRUE(pad);
    TKBlockerWindow* shield = waitForShield(pad->window(), kPadId);
    ASSERT_TRUE(shield);
    const xcb_window_t shieldId = idOf(shield);
    ASSERT_TRUE(waitUntilCovers(shieldId, *probe.outerFrame(pad->window())));

    pad->quit();
    ASSERT_TRUE(pad->waitForExit());
    EXPECT_EQ(pad->process().exitStatus(), QProcess::NormalExit);
    ASSERT_TRUE(
        test::waitUntil([&] { return engine->observer().blockedViews().containers().empty(); }, test::kHangBound));
    EXPECT_TRUE(test::waitUntil([&] { return !probe.isViewable(shieldId); }, test::kHangBound));
    // Nothing is covered any more, tick after tick.
    const int seen = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= seen + 2; }, test::kHangBound));
    EXPECT_TRUE(engine->observer().blockedViews().containers().empty());
}

TEST_F(ApplicationRuleEndToEnd, WhenOneOfTwoProcessesQuitsTheOthersShieldStays)
{
    test::X11TestClient* first = padInFront();
    ASSERT_TRUE(first);
    TKBlockerWindow* firstShield = waitForShield(first->window(), kPadId);
    ASSERT_TRUE(firstShield);

    // A second pad, its own process, comes to the front and is covered as well.
    test::X11TestClient& second = startWindow({ QStringLiteral("--class"), QStringLiteral("qstE2ePad,QstE2ePad"),
        QStringLiteral("--geometry"), QStringLiteral("300x260+760+200") });
    ASSERT_NE(second.pid(), first->pid());
    ASSERT_TRUE(waitUntilActive(second.window()));
    ASSERT_TRUE(waitForShield(second.window(), kPadId));

    // The second one quits: only its shield goes; the first pad stays covered, tick after tick.
    second.quit();
    ASSERT_TRUE(second.waitForExit());
    ASSERT_TRUE(
        test::waitUntil([&] { return engine->observer().blockedViews().containers().size() == 1; }, test::kHangBound));
    const BlockerViewContainer& left = engine->observer().blockedViews().containers().front();
    EXPECT_EQ(left.windowId, QString::number(first->window()));
    EXPECT_EQ(left.window.get(), firstShield);
    const int seen = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= seen + 2; }, test::kHangBound));
    EXPECT_NE(engine->observer().blockedViews().find(QString::number(first->window()), kPadId), nullptr);
    EXPECT_TRUE(probe.isViewable(idOf(firstShield)));
}

} // namespace
} // namespace qst
