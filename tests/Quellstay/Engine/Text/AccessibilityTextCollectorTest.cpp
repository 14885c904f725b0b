#include "Quellstay/Engine/Text/AccessibilityTextCollector.h"

#include "QSTPlatform/WindowListKeys.h"

#include "FakeAccessibilityReader.h"
#include "FakeWorkspace.h"

#include <QTextBoundaryFinder>

#include <functional>

#include <gtest/gtest.h>

namespace qst {
namespace {

using test::FakeAccessibilityReader;
using test::FakeWorkspace;
using Node = FakeAccessibilityReader::Node;
using AxStatus = AccessibilityStatus;

Node textNode(const QString& value, const QString& role = QStringLiteral("AXStaticText"))
{
    Node node;
    node.role = FakeAccessibilityReader::text(role);
    node.value = FakeAccessibilityReader::text(value);
    return node;
}

Node group()
{
    Node node;
    node.role = FakeAccessibilityReader::text(QStringLiteral("AXGroup"));
    return node;
}

Node passwordField(const QString& value)
{
    Node node = textNode(value, QStringLiteral("AXTextField"));
    node.subrole = FakeAccessibilityReader::text(QStringLiteral("AXSecureTextField"));
    return node;
}

class TextCollection : public ::testing::Test {
protected:
    CollectedText collect(const AccessibilityElement& root, int maxElements = 500)
    {
        CollectedText text;
        collector.collectText(root, text, maxElements);
        return text;
    }

    FakeAccessibilityReader ax;
    FakeWorkspace workspace;
    AccessibilityTextCollector collector { ax, workspace };
    const AccessibilityElement app = ax.application(501);
    const AccessibilityElement root = ax.addWindow(app, QStringLiteral("W"), 77);
};

// ---- the text of one element

TEST_F(TextCollection, TheTextOfOneElement)
{
    using R = FakeAccessibilityReader::Result<QString>;
    const R none = FakeAccessibilityReader::missing<QString>();
    const R number = FakeAccessibilityReader::otherType<QString>();
    const R failure = FakeAccessibilityReader::failed<QString>(AxStatus::cannotComplete);
    const auto text = [](const char* value) { return FakeAccessibilityReader::text(QString::fromUtf8(value)); };
    struct Case {
        const char* name;
        R value, title, description;
        QString collected;
        int elements;
    };
    const std::vector<Case> cases {
        // A blank title is a text: trimming acts only on the ends.
        { "value, blank title, description", text("abc"), text("  "), text("def"), "abc    def ", 1 },
        { "value only", text("abc"), none, none, "abc ", 1 },
        { "title and description", none, text("Save"), text("Saves the file"), "Save Saves the file ", 1 },
        { "empty value skipped", text(""), text("Title"), none, "Title ", 1 },
        { "value of another type skipped", number, text("Title"), none, "Title ", 1 },
        { "failed reads skipped", failure, failure, text("desc"), "desc ", 1 },
        { "ends trimmed", text(" \n\tpadded\u00a0"), none, none, "padded ", 1 },
        { "only blanks", text("   "), text("\n"), none, "", 0 },
        { "nothing", none, none, none, "", 0 },
    };
    for (const Case& c : cases) {
        FakeAccessibilityReader reader;
        AccessibilityTextCollector fresh(reader, workspace);
        Node node;
        node.value = c.value;
        node.title = c.title;
        node.description = c.description;
        const AccessibilityElement element = reader.insert(QStringLiteral("E"), node);
        CollectedText collected;
        fresh.collectText(element, collected, 500);
        EXPECT_EQ(collected.text(), c.collected) << c.name;
        EXPECT_EQ(collected.elementCount(), c.elements) << c.name;
    }
}

TEST_F(TextCollection, ElementsAreReadDepthFirstAndTextlessOnesStillLeadToTheirChildren)
{
    const AccessibilityElement a = ax.add(root, QStringLiteral("A"), group());
    ax.add(a, QStringLiteral("A1"), textNode(QStringLiteral("one")));
    const AccessibilityElement a2 = ax.add(a, QStringLiteral("A2"), textNode(QStringLiteral("two")));
    ax.add(a2, QStringLiteral("A2a"), textNode(QStringLiteral("three")));
    ax.add(root, QStringLiteral("B"), textNode(QStringLiteral("four")));
    Node childrenFail = textNode(QStringLiteral("five"));
    childrenFail.childrenAnswer = FakeAccessibilityReader::failed<QList<AccessibilityElement>>(AxStatus::failure);
    ax.add(root, QStringLiteral("C"), childrenFail);

    const CollectedText text = collect(root);
    EXPECT_EQ(text.text(), QStringLiteral("one two three four five "));
    EXPECT_EQ(text.elementCount(), 5);
}

// ---- roles that are never read

TEST_F(TextCollection, IgnoredRolesHideTheirWholeSubtree)
{
    for (const QLatin1StringView role : AccessibilityTextCollector::ignoredAccessibilityRoles) {
        FakeAccessibilityReader reader;
        AccessibilityTextCollector fresh(reader, workspace);
        const AccessibilityElement window = reader.insert(QStringLiteral("W"), group());
        const AccessibilityElement ignored
            = reader.add(window, QStringLiteral("S"), textNode(QStringLiteral("42%"), role));
        reader.add(ignored, QStringLiteral("S1"), textNode(QStringLiteral("hidden")));
        reader.add(window, QStringLiteral("T"), textNode(QStringLiteral("shown")));

        CollectedText text;
        fresh.collectText(window, text, 500);
        EXPECT_EQ(text.text(), QStringLiteral("shown ")) << QString(role).toStdString();
        EXPECT_EQ(reader.readsOf(QStringLiteral("AXValue")), QStringList({ QStringLiteral("W"), QStringLiteral("T") }));
        EXPECT_EQ(
            reader.readsOf(QStringLiteral("AXChildren")), QStringList({ QStringLiteral("W"), QStringLiteral("T") }));
    }

    // The comparison is exact.
    ax.add(root, QStringLiteral("L"), textNode(QStringLiteral("read"), QStringLiteral("axscrollbar")));
    EXPECT_EQ(collect(root).text(), QStringLiteral("read "));
}

TEST_F(TextCollection, AnElementWhoseRoleCannotBeReadIsOrdinary)
{
    Node unknown = textNode(QStringLiteral("text"));
    unknown.role = FakeAccessibilityReader::failed<QString>(AxStatus::cannotComplete);
    ax.add(root, QStringLiteral("U"), unknown);
    EXPECT_EQ(collect(root).text(), QStringLiteral("text "));
}

// ---- password fields

TEST_F(TextCollection, PasswordFieldsAreNeverRead)
{
    ax.add(root, QStringLiteral("User"), textNode(QStringLiteral("alice"), QStringLiteral("AXTextField")));
    const AccessibilityElement secret = ax.add(root, QStringLiteral("Pass"), passwordField(QStringLiteral("hunter2")));
    ax.add(secret, QStringLiteral("PassText"), textNode(QStringLiteral("hunter2")));
    Node unknownSubrole = textNode(QStringLiteral("query"), QStringLiteral("AXTextField"));
    unknownSubrole.subrole = FakeAccessibilityReader::failed<QString>(AxStatus::failure);
    ax.add(root, QStringLiteral("Search"), unknownSubrole);

    const CollectedText text = collect(root);
    EXPECT_EQ(text.text(), QStringLiteral("alice query "));
    EXPECT_FALSE(ax.readsOf(QStringLiteral("AXValue")).contains(QStringLiteral("Pass")));
    EXPECT_FALSE(ax.readsOf(QStringLiteral("AXTitle")).contains(QStringLiteral("Pass")));
    EXPECT_FALSE(ax.readsOf(QStringLiteral("AXRole")).contains(QStringLiteral("PassText")));
    // Only text fields are asked for their subrole.
    EXPECT_EQ(ax.readsOf(QStringLiteral("AXSubrole")),
        QStringList({ QStringLiteral("User"), QStringLiteral("Pass"), QStringLiteral("Search") }));
}

// ---- caps

TEST_F(TextCollection, WithTheElementCapReachedOnlyTheChainOfFirstChildrenIsFollowed)
{
    const AccessibilityElement p = ax.add(root, QStringLiteral("P"), textNode(QStringLiteral("p")));
    ax.add(p, QStringLiteral("Q"), textNode(QStringLiteral("q")));
    ax.add(p, QStringLiteral("Q2"), textNode(QStringLiteral("q2")));
    ax.add(root, QStringLiteral("R"), textNode(QStringLiteral("r")));

    const CollectedText text = collect(root, 1);
    EXPECT_EQ(text.text(), QStringLiteral("p q "));
    EXPECT_EQ(text.elementCount(), 2);
    EXPECT_FALSE(ax.readsOf(QStringLiteral("AXRole")).contains(QStringLiteral("R")));
}

// The character thresholds, counted in characters as a reader sees them (an e with a combining
// accent is one).
TEST_F(TextCollection, CharacterThresholds)
{
    const QString decomposedE = QStringLiteral("e\u0301");
    struct Case {
        const char* name;
        QString firstText;
        int maxElements;
        bool nextChildRead;
        bool firstChildOfFirstRead;
    };
    const std::vector<Case> cases {
        // Under the element cap, the loop stops once the text holds more than 10,000 characters.
        { "9,999 + blank: the loop goes on", QString(9'999, QLatin1Char('x')), 500, true, true },
        { "10,000 + blank: the loop stops", QString(10'000, QLatin1Char('x')), 500, false, true },
        { "6,000 accented letters are 6,000 characters", decomposedE.repeated(6'000), 500, true, true },
        // At the element cap, a first child is still entered while the text holds at most 9,999.
        { "cap reached, 9,998 + blank: the first child is read", QString(9'998, QLatin1Char('x')), 1, false, true },
        { "cap reached, 9,999 + blank: the first child is not read", QString(9'999, QLatin1Char('x')), 1, false,
            false },
    };
    for (const Case& c : cases) {
        FakeAccessibilityReader reader;
        AccessibilityTextCollector fresh(reader, workspace);
        const AccessibilityElement window = reader.insert(QStringLiteral("W"), group());
        const AccessibilityElement first = reader.add(window, QStringLiteral("A"), textNode(c.firstText));
        reader.add(first, QStringLiteral("A1"), group());
        reader.add(window, QStringLiteral("B"), textNode(QStringLiteral("b")));

        CollectedText text;
        fresh.collectText(window, text, c.maxElements);
        const QStringList valuesRead = reader.readsOf(QStringLiteral("AXValue"));
        EXPECT_EQ(valuesRead.contains(QStringLiteral("A1")), c.firstChildOfFirstRead) << c.name;
        EXPECT_EQ(valuesRead.contains(QStringLiteral("B")), c.nextChildRead) << c.name;
    }
}

// An application controls its tree: one that lists an element below itself, or makes up new
// elements on every read, must not keep the walk going for ever.
TEST_F(TextCollection, AnEndlessTreeEndsTheWalk)
{
    // Below itself: the walk goes down to its depth bound, then on with the next element.
    const AccessibilityElement below = ax.add(root, QStringLiteral("Below"), group());
    ax.node(below).children.append(below);
    ax.add(root, QStringLiteral("After"), textNode(QStringLiteral("after")));

    EXPECT_EQ(collect(root).text(), QStringLiteral("after "));
    EXPECT_EQ(
        ax.readsOf(QStringLiteral("AXRole")).count(QStringLiteral("Below")), AccessibilityTextCollector::maximumDepth);

    // Twice below itself at every level: the visit bound ends it.
    FakeAccessibilityReader reader;
    AccessibilityTextCollector fresh(reader, workspace);
    const AccessibilityElement forking = reader.insert(QStringLiteral("Fork"), group());
    reader.node(forking).children = { forking, forking };
    CollectedText text;
    fresh.collectText(forking, text, 1'000'000);
    EXPECT_EQ(reader.readsOf(QStringLiteral("AXRole")).size(), AccessibilityTextCollector::maximumVisits);
}

// ---- reads cut short

// A request that goes unanswered may hide text, and the read says so; the other failures say that
// there is nothing (more) to read. The walk goes on past either.
TEST_F(TextCollection, AnUnansweredRequestCutsTheReadShort)
{
    using R = FakeAccessibilityReader::Result<QString>;
    const R unanswered = FakeAccessibilityReader::failed<QString>(AxStatus::cannotComplete);
    struct Case {
        const char* name;
        std::function<void(Node&)> change;
        bool cutShort;
    };
    const std::vector<Case> cases {
        { "every request answered", [](Node&) {}, false },
        { "role", [&](Node& node) { node.role = unanswered; }, true },
        { "value", [&](Node& node) { node.value = unanswered; }, true },
        { "title", [&](Node& node) { node.title = unanswered; }, true },
        { "description", [&](Node& node) { node.description = unanswered; }, true },
        { "a text field's subrole",
            [&](Node& node) {
                node.role = FakeAccessibilityReader::text(QStringLiteral("AXTextField"));
                node.subrole = unanswered;
            },
            true },
        { "a page's address",
            [&](Node& node) {
                node.role = FakeAccessibilityReader::text(QStringLiteral("AXWebArea"));
                node.url = unanswered;
            },
            true },
        { "children",
            [](Node& node) {
                node.childrenAnswer
                    = FakeAccessibilityReader::failed<QList<AccessibilityElement>>(AxStatus::cannotComplete);
            },
            true },
        { "failures that answer",
            [](Node& node) {
                node.value = FakeAccessibilityReader::failed<QString>(AxStatus::failure);
                node.title = FakeAccessibilityReader::failed<QString>(AxStatus::invalidElement);
                node.description = FakeAccessibilityReader::failed<QString>(AxStatus::noValue);
                node.childrenAnswer = FakeAccessibilityReader::failed<QList<AccessibilityElement>>(AxStatus::failure);
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccessibilityReader reader;
        AccessibilityTextCollector fresh(reader, workspace);
        const AccessibilityElement window = reader.insert(QStringLiteral("W"), group());
        reader.add(window, QStringLiteral("A"), textNode(QStringLiteral("before")));
        Node node = textNode(QStringLiteral("middle"));
        c.change(node);
        reader.add(window, QStringLiteral("M"), node);
        reader.add(window, QStringLiteral("Z"), textNode(QStringLiteral("after")));

        CollectedText text;
        fresh.collectText(window, text, 500);
        EXPECT_EQ(text.cutShort(), c.cutShort);
        EXPECT_TRUE(text.text().startsWith(QStringLiteral("before ")));
        EXPECT_TRUE(text.text().endsWith(QStringLiteral(" after ")));
    }
}

// ---- the window element

TEST_F(TextCollection, WindowElementByWindowNumber)
{
    const QRectF bounds(0, 0, 800, 600);
    QVariantMap noBounds = FakeWorkspace::window(77, 501, bounds);
    noBounds.remove(WindowListKeys::bounds);
    QVariantMap textBounds = FakeWorkspace::window(77, 501, bounds);
    textBounds.insert(WindowListKeys::bounds, QVariantMap { { QStringLiteral("X"), QStringLiteral("0") } });
    QVariantMap numberAsDouble = FakeWorkspace::window(77, 501, bounds);
    numberAsDouble.insert(WindowListKeys::number, 77.0);
    QVariantMap numberAsText = FakeWorkspace::window(77, 501, bounds);
    numberAsText.insert(WindowListKeys::number, QStringLiteral("77"));
    const QVariantMap other = FakeWorkspace::window(12, 501, bounds);
    const QVariantMap plain = FakeWorkspace::window(77, 501, bounds);

    struct Case {
        const char* name;
        std::optional<QVariantList> windowList;
        bool found;
    };
    const std::vector<Case> cases {
        { "listed with bounds", QVariantList { other, plain }, true },
        { "number written as 77.0", QVariantList { numberAsDouble }, true },
        { "no window list", std::nullopt, false },
        { "not on screen", QVariantList { other }, false },
        { "listed without bounds", QVariantList { noBounds }, false },
        { "bounds that are not numbers", QVariantList { textBounds }, false },
        { "number written as text", QVariantList { numberAsText }, false },
        { "an entry that is not a map", QVariantList { plain, QStringLiteral("junk") }, false },
    };
    ax.addWindow(app, QStringLiteral("W12"), 12);
    for (const Case& c : cases) {
        workspace.windows = c.windowList;
        const std::optional<AccessibilityElement> window = collector.axWindow(app, 77);
        EXPECT_EQ(window.has_value(), c.found) << c.name;
        if (c.found && window) {
            EXPECT_EQ(*window, root) << c.name;
        }
    }
}

// A tick passes the window list it has just read: the window is looked up there, and the list is
// read again only for a window that is not among its entries.
TEST_F(TextCollection, WindowElementFromTheListTheTickRead)
{
    const QRectF bounds(0, 0, 800, 600);
    QVariantMap noBounds = FakeWorkspace::window(77, 501, bounds);
    noBounds.remove(WindowListKeys::bounds);
    workspace.windows = QVariantList { FakeWorkspace::window(77, 501, bounds) };

    const WindowList shown { FakeWorkspace::window(77, 501, bounds) };
    EXPECT_EQ(collector.axWindow(app, 77, &shown), root);
    EXPECT_EQ(workspace.windowListCalls, 0);

    const WindowList shownWithoutBounds { noBounds };
    EXPECT_EQ(collector.axWindow(app, 77, &shownWithoutBounds), std::nullopt);
    EXPECT_EQ(workspace.windowListCalls, 0);

    const WindowList otherWindows { FakeWorkspace::window(12, 501, bounds) };
    EXPECT_EQ(collector.axWindow(app, 77, &otherWindows), root);
    EXPECT_EQ(workspace.windowListCalls, 1);
}

TEST_F(TextCollection, NoWindowElementWhenTheApplicationDoesNotListIt)
{
    workspace.windows = QVariantList { FakeWorkspace::window(77, 501, QRectF(0, 0, 800, 600)),
        FakeWorkspace::window(78, 501, QRectF(0, 0, 800, 600)) };
    EXPECT_EQ(collector.axWindow(app, 78), std::nullopt);

    ax.node(app).windowsAnswer = FakeAccessibilityReader::failed<QList<AccessibilityElement>>(AxStatus::apiDisabled);
    EXPECT_EQ(collector.axWindow(app, 77), std::nullopt);
}

// ---- the focused element

TEST_F(TextCollection, FocusedElementValue)
{
    using R = FakeAccessibilityReader::Result<QString>;
    struct Case {
        const char* name;
        Node focused;
        std::optional<QString> value;
    };
    Node emptyValue = textNode(QString(), QStringLiteral("AXTextField"));
    Node numberValue = textNode(QString(), QStringLiteral("AXSlider"));
    numberValue.value = FakeAccessibilityReader::otherType<QString>();
    Node failedValue = textNode(QString());
    failedValue.value = R { AxStatus::noValue, {} };
    const std::vector<Case> cases {
        { "text field", textNode(QStringLiteral("search words"), QStringLiteral("AXTextField")),
            QStringLiteral("search words") },
        { "empty text", emptyValue, std::nullopt },
        { "a number or styled text", numberValue, std::nullopt },
        { "no value", failedValue, std::nullopt },
        { "password field", passwordField(QStringLiteral("hunter2")), std::nullopt },
    };
    for (const Case& c : cases) {
        FakeAccessibilityReader reader;
        AccessibilityTextCollector fresh(reader, workspace);
        const AccessibilityElement application = reader.application(501);
        reader.focus(application, reader.insert(QStringLiteral("F"), c.focused));
        const AccessibilityTextCollector::FocusedValue read = fresh.focusedElementValue(application);
        EXPECT_EQ(read.value, c.value) << c.name;
        EXPECT_FALSE(read.cutShort) << c.name;
    }

    // A password field's value is not even read.

    FakeAccessibilityReader reader;
    AccessibilityTextCollector fresh(reader, workspace);
    const AccessibilityElement application = reader.application(501);
    reader.focus(application, reader.insert(QStringLiteral("F"), passwordField(QStringLiteral("hunter2"))));
    EXPECT_EQ(fresh.focusedElementValue(application).value, std::nullopt);
    EXPECT_TRUE(reader.readsOf(QStringLiteral("AXValue")).isEmpty());
}

TEST_F(TextCollection, NoFocusedValueWithoutAFocusedElement)
{
    EXPECT_EQ(collector.focusedElementValue(app).value, std::nullopt);
    EXPECT_FALSE(collector.focusedElementValue(app).cutShort);

    // The focused attribute holds something that is not an element.
    ax.node(app).focused = FakeAccessibilityReader::otherType<AccessibilityElement>();
    EXPECT_EQ(collector.focusedElementValue(app).value, std::nullopt);
    EXPECT_FALSE(collector.focusedElementValue(app).cutShort);
}

// The focused element, or its value, did not answer: the field may hold what was not read.
TEST_F(TextCollection, AFocusedValueThatDidNotAnswerIsCutShort)
{
    ax.node(app).focused = FakeAccessibilityReader::failed<AccessibilityElement>(AxStatus::cannotComplete);
    AccessibilityTextCollector::FocusedValue read = collector.focusedElementValue(app);
    EXPECT_EQ(read.value, std::nullopt);
    EXPECT_TRUE(read.cutShort);

    Node field = textNode(QString(), QStringLiteral("AXTextField"));
    field.value = FakeAccessibilityReader::failed<QString>(AxStatus::cannotComplete);
    ax.focus(app, ax.insert(QStringLiteral("F"), field));
    read = collector.focusedElementValue(app);
    EXPECT_EQ(read.value, std::nullopt);
    EXPECT_TRUE(read.cutShort);
}

// ---- the application element

TEST_F(TextCollection, PreparingAnApplicationTurnsOnManualAccessibilityWhateverTheAnswer)
{
    ax.manualAccessibilityAnswer = AxStatus::attributeUnsupported;
    EXPECT_EQ(collector.prepareApplication(501), app);
    EXPECT_EQ(ax.manualAccessibilityRequests, QStringList { QStringLiteral("app501=true") });
}

TEST_F(TextCollection, AProcessWithoutAnAccessibilityServerGivesNothing)
{
    workspace.windows = QVariantList { FakeWorkspace::window(90, 999, QRectF(0, 0, 800, 600)) };
    const AccessibilityElement silent = collector.prepareApplication(999);
    EXPECT_EQ(collector.axWindow(silent, 90), std::nullopt);
    EXPECT_EQ(collector.focusedElementValue(silent).value, std::nullopt);
    EXPECT_TRUE(collect(silent).text().isEmpty());
}

// ---- counting characters as text is added

qsizetype graphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

TEST(CollectedTextCount, MatchesACountOfTheWholeText)
{
    const std::vector<QStringList> cases {
        { QStringLiteral("plain"), QStringLiteral("words") },
        { QStringLiteral("cafe\u0301"), QStringLiteral("\u0301starts with an accent") },
        { QStringLiteral("\U0001F469\u200D"), QStringLiteral("\U0001F4BB after a joiner") },
        { QStringLiteral("\U0001F1E9"), QStringLiteral("\U0001F1EA"), QStringLiteral("\U0001F1E9\U0001F1EA") },
        { QStringLiteral("\u0600"), QStringLiteral("prepended") },
        { QStringLiteral("\u1100"), QStringLiteral("\u1161\u11A8 hangul") },
        { QStringLiteral("line\r"), QStringLiteral("\nbreak") },
    };
    for (const QStringList& pieces : cases) {
        CollectedText text;
        for (const QString& piece : pieces) {
            text.appendElementText(piece);
            EXPECT_EQ(text.characterCount(), graphemes(text.text())) << text.text().toStdString();
        }
        EXPECT_EQ(text.elementCount(), pieces.size());
    }
}

} // namespace
} // namespace qst
