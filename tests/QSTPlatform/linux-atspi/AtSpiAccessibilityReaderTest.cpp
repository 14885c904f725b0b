#include "QSTPlatform/linux/AtSpiAccessibilityReader.h"

#include "AccessibilityBusSwitch.h"
#include "Async.h"
#include "atspi/AccessibleTextWindow.h"
#include "FakeWorkspace.h"
#include "OffscreenByDefault.h"
#include "QSTPlatform/linux/AccessibilityBusStatus.h"
#include "QSTPlatform/WindowListKeys.h"
#include "QSTShared/ManualClock.h"
#include "Quellstay/Engine/Text/AccessibilityTextCollector.h"
#include "Quellstay/Engine/Text/CollectedText.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace qst {
namespace {

using namespace std::chrono_literals;

// The texts of the two password fields of the test window. The second would be told to a
// reader that asked for it.
const QString secret = QStringLiteral("hunter2secret");
const QString leakySecret = QStringLiteral("leakysecret");

// Why these tests cannot run here; none when they can.
std::optional<std::string> missingSession()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return "no X server (DISPLAY is not set)";
    }
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected()) {
        return "no session bus";
    }
    return std::nullopt;
}

#define SKIP_WITHOUT_SESSION()                                                                                         \
    if (const auto why = missingSession()) {                                                                           \
        GTEST_SKIP() << "AT-SPI tests need an X server and a session bus: " << *why                                    \
                     << " (scripts/test provides both)";                                                               \
    }

// The window application of tests/support/atspi, with the focus given on request.
class TestWindow : public test::AccessibleTextWindow {
public:
    // Gives the keyboard focus to the field `name` ("line", "password", "leaky") until
    // `condition` holds. Other tests' windows may take the activation, and with it the focus, at
    // any time: the focus is given again until the condition holds or the bound passes.
    bool focusUntil(const QByteArray& name, const std::function<bool()>& condition)
    {
        bool answered = true;
        const auto focused = [&] {
            answered = command("focus " + name, "focused " + name);
            return !answered || test::waitUntil(condition, test::kHangBound);
        };
        return test::waitUntil(focused, 60s) && answered;
    }
};

// One element of a tree as the reader gives it.
struct Node {
    AccessibilityElement element;
    int depth = 0;
    AccessibilityResult<QString> role;
    AccessibilityResult<QString> subrole;
    AccessibilityResult<QString> value;
    AccessibilityResult<QString> title;
    AccessibilityResult<QString> description;
};

QList<Node> readTree(AccessibilityReader& reader, const AccessibilityElement& root, int depth = 0)
{
    Node node { root, depth, reader.role(root), reader.subrole(root), reader.value(root), reader.title(root),
        reader.description(root) };
    QList<Node> nodes { node };
    const AccessibilityResult<QList<AccessibilityElement>> children = reader.children(root);
    if (const QList<AccessibilityElement>* list = children.get()) {
        for (const AccessibilityElement& child : *list) {
            nodes += readTree(reader, child, depth + 1);
        }
    }
    return nodes;
}

const Node* findNode(const QList<Node>& nodes, const std::function<bool(const Node&)>& predicate)
{
    const auto it = std::find_if(nodes.cbegin(), nodes.cend(), predicate);
    return it == nodes.cend() ? nullptr : &*it;
}

bool textIs(const AccessibilityResult<QString>& read, const QString& expected)
{
    return read.get() && *read.get() == expected;
}

bool mentions(const AccessibilityResult<QString>& read, const QString& text)
{
    return read.get() && read.get()->contains(text);
}

class AtSpiReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_SESSION();
        ASSERT_TRUE(window.start()) << "the test window did not come up";
        // The application joins the accessibility bus soon after its window shows.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                application = reader.applicationElement(window.pid());
                const auto windows = reader.windows(application);
                return windows.get() && !windows.get()->isEmpty();
            },
            60s))
            << "the test window never appeared on the accessibility bus";
        mainWindow = reader.windows(application).get()->constFirst();
    }

    // A window list that shows the test window with bounds.
    void showTheWindow(test::FakeWorkspace& workspace) const
    {
        workspace.windows = QVariantList { QVariantMap { { QString(WindowListKeys::number), window.windowId() },
            { QString(WindowListKeys::ownerPID), window.pid() },
            { QString(WindowListKeys::bounds),
                QVariantMap { { QString(WindowListKeys::boundsX), 0.0 }, { QString(WindowListKeys::boundsY), 0.0 },
                    { QString(WindowListKeys::boundsWidth), 420.0 },
                    { QString(WindowListKeys::boundsHeight), 320.0 } } } } };
    }

    // For tests that read the window whole: on a busy machine the reader's own limits (a call's
    // time-out, the budget of a period) may cut a walk short, which the tests of those limits
    // check; these tests read with time to spare.
    static constexpr AtSpiAccessibilityReader::Limits patient { 5s, 60s, 60s };

    TestWindow window;
    AtSpiAccessibilityReader reader;
    AccessibilityElement application;
    AccessibilityElement mainWindow;
};

TEST_F(AtSpiReader, ReadsTheWindowsRolesAndTextsOfTheApplication)
{
    AtSpiAccessibilityReader patientReader(Clock::system(), patient);
    EXPECT_TRUE(textIs(patientReader.role(application), QStringLiteral("AXApplication")));
    const auto windows = patientReader.windows(application);
    ASSERT_TRUE(windows.get());
    EXPECT_EQ(windows.get()->size(), 1);
    EXPECT_TRUE(textIs(patientReader.role(mainWindow), QStringLiteral("AXWindow")));
    EXPECT_TRUE(textIs(patientReader.title(mainWindow), QStringLiteral("Accessible text window")));

    const QList<Node> nodes = readTree(patientReader, mainWindow);
    const Node* label = findNode(
        nodes, [](const Node& node) { return textIs(node.title, QStringLiteral("Hello from the top label")); });
    ASSERT_TRUE(label);
    EXPECT_TRUE(textIs(label->role, QStringLiteral("AXStaticText")));

    // Below the window's content, two groups and then the label.
    const Node* nested
        = findNode(nodes, [](const Node& node) { return textIs(node.title, QStringLiteral("Deeply nested words")); });
    ASSERT_TRUE(nested);
    EXPECT_TRUE(textIs(nested->role, QStringLiteral("AXStaticText")));
    EXPECT_GE(nested->depth, 3);
    EXPECT_TRUE(findNode(nodes, [](const Node& node) {
        return textIs(node.title, QStringLiteral("Outer group")) && textIs(node.role, QStringLiteral("AXGroup"));
    }));

    const Node* line = findNode(
        nodes, [](const Node& node) { return textIs(node.value, QStringLiteral("typed into the line edit")); });
    ASSERT_TRUE(line);
    EXPECT_TRUE(textIs(line->role, QStringLiteral("AXTextField")));
    EXPECT_EQ(line->subrole.value, std::nullopt);

    int passwordFields = 0;
    for (const Node& node : nodes) {
        if (textIs(node.subrole, QStringLiteral("AXSecureTextField"))) {
            ++passwordFields;
            EXPECT_TRUE(textIs(node.role, QStringLiteral("AXTextField")));
            EXPECT_EQ(node.value.get(), nullptr);
        }
        for (const QString& hidden : { secret, leakySecret }) {
            EXPECT_FALSE(
                mentions(node.value, hidden) || mentions(node.title, hidden) || mentions(node.description, hidden));
        }
    }
    EXPECT_EQ(passwordFields, 2);
}

// A reader's first request opens its connection, and a new connection drops what was kept: a read
// of an element that opens it keeps what it reads, whichever the read.
TEST_F(AtSpiReader, AReadThatOpensTheConnectionKeepsWhatItReads)
{
    const std::vector<std::pair<std::string, std::function<bool(AtSpiAccessibilityReader&)>>> reads {
        { "role", [&](auto& fresh) { return textIs(fresh.role(mainWindow), QStringLiteral("AXWindow")); } },
        { "title",
            [&](auto& fresh) { return textIs(fresh.title(mainWindow), QStringLiteral("Accessible text window")); } },
        { "children",
            [&](auto& fresh) {
                const auto children = fresh.children(mainWindow);
                return children.get() && !children.get()->isEmpty();
            } },
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        AtSpiAccessibilityReader fresh(Clock::system(), patient);
        EXPECT_TRUE(read(fresh));
    }
}

TEST_F(AtSpiReader, FindsTheFocusedElementWhereverTheFocusMoves)
{
    const test::FakeWorkspace workspace;
    AccessibilityTextCollector collector(reader, workspace);
    const auto refreshed = [&] {
        application = reader.applicationElement(window.pid());
        return application;
    };
    // The focused element, once it is a password field other than `other`.
    const auto focusedPasswordField = [&](const std::optional<AccessibilityElement>& other) {
        const auto focused = reader.focusedElement(refreshed());
        return focused.get() && *focused.get() != other
                && textIs(reader.subrole(*focused.get()), QStringLiteral("AXSecureTextField"))
            ? std::optional<AccessibilityElement>(*focused.get())
            : std::nullopt;
    };

    ASSERT_TRUE(window.focusUntil("line", [&] {
        const auto focused = reader.focusedElement(refreshed());
        return focused.get() && textIs(reader.value(*focused.get()), QStringLiteral("typed into the line edit"));
    }));
    EXPECT_EQ(collector.focusedElementValue(application).value, QStringLiteral("typed into the line edit"));

    std::optional<AccessibilityElement> password;
    ASSERT_TRUE(window.focusUntil("password", [&] {
        return (password = focusedPasswordField(std::nullopt)).has_value();
    })) << "the password field never read as focused";
    EXPECT_EQ(collector.focusedElementValue(application).value, std::nullopt);

    // A password field that would tell its text: not asked, by the reader or the engine.
    std::optional<AccessibilityElement> leaky;
    ASSERT_TRUE(window.focusUntil("leaky", [&] { return (leaky = focusedPasswordField(password)).has_value(); }))
        << "the second password field never read as focused";
    EXPECT_EQ(reader.value(*leaky).get(), nullptr);
    EXPECT_EQ(collector.focusedElementValue(application).value, std::nullopt);

    EXPECT_TRUE(window.focusUntil("line", [&] {
        return collector.focusedElementValue(refreshed()).value == QStringLiteral("typed into the line edit");
    }));
}

TEST_F(AtSpiReader, TheEngineCollectsTheWindowTextButNeverThePassword)
{
    AtSpiAccessibilityReader patientReader(Clock::system(), patient);
    EXPECT_EQ(patientReader.windowNumber(mainWindow).value, window.windowId());

    test::FakeWorkspace workspace;
    showTheWindow(workspace);
    AccessibilityTextCollector collector(patientReader, workspace);
    const AccessibilityElement app = collector.prepareApplication(window.pid());
    EXPECT_EQ(collector.axWindow(app, window.windowId() + 1), std::nullopt);
    const std::optional<AccessibilityElement> found = collector.axWindow(app, window.windowId());
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, mainWindow);

    CollectedText text;
    collector.collectText(*found, text, 500);
    for (const char* expected : { "Accessible text window", "Hello from the top label", "Outer group",
             "Deeply nested words", "typed into the line edit" }) {
        EXPECT_TRUE(text.text().contains(QLatin1String(expected)))
            << expected << " missing from " << text.text().toStdString();
    }
    EXPECT_FALSE(text.text().contains(secret));
    EXPECT_FALSE(text.text().contains(leakySecret));
    // Each text once: a name that repeats an element's text is not read again.
    EXPECT_EQ(text.text().count(QStringLiteral("typed into the line edit")), 1);
    EXPECT_FALSE(text.cutShort());
}

TEST_F(AtSpiReader, ReadsStopOnceTheBudgetOfThePeriodIsSpent)
{
    ManualClock clock(Clock::TimePoint {} + 1h);
    const auto limits = AtSpiAccessibilityReader::defaultLimits;
    AtSpiAccessibilityReader budgeted(clock, limits);
    AccessibilityElement app = budgeted.applicationElement(window.pid());
    ASSERT_FALSE(app.server.isEmpty());
    ASSERT_TRUE(budgeted.role(mainWindow).get());

    clock.advance(limits.budget);
    EXPECT_EQ(budgeted.children(mainWindow).status, AccessibilityStatus::cannotComplete);
    EXPECT_EQ(budgeted.focusedElement(app).status, AccessibilityStatus::cannotComplete);
    // The engine's reads of the window's text and of its focused field say that they were cut short.
    const test::FakeWorkspace workspace;
    AccessibilityTextCollector collector(budgeted, workspace);
    CollectedText text;
    collector.collectText(mainWindow, text, 500);
    EXPECT_TRUE(text.cutShort());
    EXPECT_TRUE(collector.focusedElementValue(app).cutShort);
    // Asked before the period ends, the application gets no new budget.
    budgeted.applicationElement(window.pid());
    EXPECT_EQ(budgeted.description(mainWindow).status, AccessibilityStatus::cannotComplete);

    clock.advance(limits.budgetPeriod - limits.budget);
    app = budgeted.applicationElement(window.pid());
    EXPECT_FALSE(app.server.isEmpty());
    EXPECT_TRUE(budgeted.children(mainWindow).get());
    EXPECT_NE(budgeted.focusedElement(app).status, AccessibilityStatus::cannotComplete);
}

TEST_F(AtSpiReader, AnApplicationThatDoesNotAnswerIsLeftAloneForThePeriod)
{
    ManualClock clock(Clock::TimePoint {} + 1h);
    const auto limits = AtSpiAccessibilityReader::defaultLimits;
    AtSpiAccessibilityReader guarded(clock, limits);
    ASSERT_FALSE(guarded.applicationElement(window.pid()).server.isEmpty());

    window.pause();
    EXPECT_EQ(guarded.role(mainWindow).status, AccessibilityStatus::cannotComplete);
    window.resume();
    // The application answers again, but is not asked before the next period.
    EXPECT_EQ(guarded.children(mainWindow).status, AccessibilityStatus::cannotComplete);
    EXPECT_EQ(guarded.value(mainWindow).status, AccessibilityStatus::cannotComplete);

    clock.advance(limits.budgetPeriod);
    ASSERT_FALSE(guarded.applicationElement(window.pid()).server.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] {
        clock.advance(limits.budgetPeriod);
        guarded.applicationElement(window.pid());
        return textIs(guarded.role(mainWindow), QStringLiteral("AXWindow"));
    }));
}

TEST_F(AtSpiReader, ApplicationsOffTheBusAndGoneElementsReadAsFailures)
{
    // This process is never read, and a process without an accessibility server has no element.
    QProcess plain;
    plain.start(QStringLiteral("sleep"), { QStringLiteral("60") });
    ASSERT_TRUE(plain.waitForStarted());
    test::FakeWorkspace workspace;
    showTheWindow(workspace);
    AccessibilityTextCollector collector(reader, workspace);
    for (const qint64 pid : { QCoreApplication::applicationPid(), plain.processId() }) {
        const AccessibilityElement none = collector.prepareApplication(pid);
        EXPECT_TRUE(none.server.isEmpty());
        EXPECT_EQ(reader.windows(none).status, AccessibilityStatus::cannotComplete);
        EXPECT_EQ(reader.focusedElement(none).status, AccessibilityStatus::cannotComplete);
        EXPECT_EQ(collector.axWindow(none, window.windowId()), std::nullopt);
        EXPECT_EQ(collector.focusedElementValue(none).value, std::nullopt);
    }
    plain.kill();
    plain.waitForFinished();

    // Elements the reader never gave: other services by name, malformed paths.
    for (const AccessibilityElement& forged : { AccessibilityElement { QStringLiteral("org.a11y.atspi.Registry"),
                                                    QStringLiteral("/org/a11y/atspi/accessible/root") },
             AccessibilityElement { mainWindow.server, QStringLiteral("/a//b") },
             AccessibilityElement { mainWindow.server, QStringLiteral("relative/path") } }) {
        EXPECT_EQ(reader.role(forged).status, AccessibilityStatus::invalidElement);
        EXPECT_EQ(reader.children(forged).status, AccessibilityStatus::invalidElement);
    }
    EXPECT_EQ(reader.role({ mainWindow.server, QStringLiteral("/org/a11y/atspi/accessible/999999") }).status,
        AccessibilityStatus::invalidElement);

    // Once the application quits, its elements are gone.
    ManualClock clock(Clock::TimePoint {} + 1h);
    AtSpiAccessibilityReader later(clock, AtSpiAccessibilityReader::defaultLimits);
    ASSERT_FALSE(later.applicationElement(window.pid()).server.isEmpty());
    ASSERT_TRUE(window.quit());
    clock.advance(AtSpiAccessibilityReader::defaultLimits.budgetPeriod);
    EXPECT_TRUE(test::waitUntil([&] {
        clock.advance(AtSpiAccessibilityReader::defaultLimits.budgetPeriod);
        return later.applicationElement(window.pid()).server.isEmpty();
    }));
    EXPECT_EQ(later.role(mainWindow).status, AccessibilityStatus::invalidElement);
    EXPECT_EQ(later.windowNumber(mainWindow).get(), nullptr);
}

// A reader that keeps what it read from one period to the next, once the application's change
// events can be relied on, with the test window's labels read through it.
class AtSpiChangeFollowing : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_SESSION();
        ASSERT_TRUE(window.start({ QStringLiteral("--labels"), QStringLiteral("3") }))
            << "the test window did not come up";
        ASSERT_TRUE(test::waitUntil(
            [&] {
                nextPeriod();
                const auto windows = reader.windows(application);
                return windows.get() && !windows.get()->isEmpty();
            },
            60s))
            << "the test window never appeared on the accessibility bus";
        // Read once the registry's events have reached the application.
        clock.advance(10s);
        nextPeriod();
        mainWindow = reader.windows(application).get()->constFirst();
        nodes = readTree(reader, mainWindow);
    }

    void nextPeriod()
    {
        clock.advance(AtSpiAccessibilityReader::defaultLimits.budgetPeriod);
        application = reader.applicationElement(window.pid());
    }

    // The element that showed `text` when the tree was read.
    std::optional<AccessibilityElement> elementShowing(const QString& text) const
    {
        const Node* node = findNode(nodes, [&](const Node& each) { return mentions(each.title, text); });
        return node ? std::optional(node->element) : std::nullopt;
    }

    TestWindow window;
    ManualClock clock { Clock::TimePoint {} + 1h };
    AtSpiAccessibilityReader reader { clock, AtSpiAccessibilityReader::defaultLimits };
    AccessibilityElement application;
    AccessibilityElement mainWindow;
    QList<Node> nodes;
};

TEST_F(AtSpiChangeFollowing, KeepsWhatWasReadWhileTheApplicationDoesNotAnswer)
{
    const std::optional<AccessibilityElement> label = elementShowing(QStringLiteral("Note 1 on gardening."));
    ASSERT_TRUE(label);

    window.pause();
    nextPeriod();
    EXPECT_TRUE(textIs(reader.title(*label), QStringLiteral("Note 1 on gardening.")));
    EXPECT_TRUE(textIs(reader.role(*label), QStringLiteral("AXStaticText")));
    EXPECT_TRUE(reader.children(mainWindow).get());
    window.resume();

    // A reader that reads anew every period has nothing while the application is stopped.
    AtSpiAccessibilityReader rereading(
        clock, AtSpiAccessibilityReader::defaultLimits, AtSpiAccessibilityReader::Changes::rereadEveryPeriod);
    ASSERT_FALSE(rereading.applicationElement(window.pid()).server.isEmpty());
    ASSERT_TRUE(textIs(rereading.title(*label), QStringLiteral("Note 1 on gardening.")));
    window.pause();
    clock.advance(AtSpiAccessibilityReader::defaultLimits.budgetPeriod);
    rereading.applicationElement(window.pid());
    EXPECT_EQ(rereading.title(*label).status, AccessibilityStatus::cannotComplete);
    window.resume();
}

TEST_F(AtSpiChangeFollowing, WhatIsKeptIsAskedAgainWithinTwoMinutes)
{
    const std::optional<AccessibilityElement> label = elementShowing(QStringLiteral("Note 1 on gardening."));
    ASSERT_TRUE(label);

    // Asked again, the stopped application does not answer.
    window.pause();
    clock.advance(2min);
    nextPeriod();
    EXPECT_EQ(reader.title(*label).status, AccessibilityStatus::cannotComplete);
    EXPECT_EQ(reader.children(mainWindow).status, AccessibilityStatus::cannotComplete);
    window.resume();
}

TEST_F(AtSpiChangeFollowing, AChangedTextIsReadAgainAtOnce)
{
    const std::optional<AccessibilityElement> label = elementShowing(QStringLiteral("Note 2 on gardening."));
    ASSERT_TRUE(label);
    ASSERT_TRUE(window.command("label 2 Changed words now", "labelled 2"));

    // Within the same period: only the application's event can make the reader ask again.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return textIs(reader.title(*label), QStringLiteral("Changed words now"))
                || textIs(reader.value(*label), QStringLiteral("Changed words now"));
        },
        20s));

    // And the engine's walk of the window finds it.
    const test::FakeWorkspace workspace;
    AccessibilityTextCollector collector(reader, workspace);
    CollectedText text;
    collector.collectText(mainWindow, text, 500);
    EXPECT_TRUE(text.text().contains(QStringLiteral("Changed words now")));
    EXPECT_FALSE(text.text().contains(QStringLiteral("Note 2 on gardening.")));
}

// The switch that asks toolkits to make their trees readable.
TEST(AtSpiTrust, FollowsTheAccessibilityBusSwitch)
{
    SKIP_WITHOUT_SESSION();
    const std::optional<bool> before = test::AccessibilityBusSwitch::get();
    ASSERT_TRUE(before) << "no accessibility bus launcher on the session bus";
    ASSERT_TRUE(test::AccessibilityBusSwitch::set(true));
    EXPECT_TRUE(AccessibilityBusStatus().isEnabled());
    ASSERT_TRUE(test::AccessibilityBusSwitch::set(false));
    EXPECT_FALSE(AccessibilityBusStatus().isEnabled());
    test::AccessibilityBusSwitch::set(*before);
}

} // namespace
} // namespace qst
