#include "QSTPlatform/linux/AtSpiWindowLocator.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace qst {
namespace {

using Candidate = AtSpiWindowLocator::Candidate;

// A window whose contents are at (x, y) with the size given, in a frame with a title bar of 20
// and borders of 1 and 5.
Candidate window(quint32 id, int x, int y, int width, int height)
{
    const QRect client(x, y, width, height);
    return { id, client, client.adjusted(-1, -20, 1, 5) };
}

struct MatchCase {
    std::string name;
    QList<Candidate> candidates;
    QRect extents;
    std::optional<quint32> expected;
};

void PrintTo(const MatchCase& match, std::ostream* out)
{
    *out << match.name;
}

class WindowMatching : public ::testing::TestWithParam<MatchCase> { };

TEST_P(WindowMatching, PicksTheWindowThatTheExtentsDescribe)
{
    EXPECT_EQ(AtSpiWindowLocator::bestMatch(GetParam().candidates, GetParam().extents), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowMatching,
    ::testing::Values(
        // Toolkits give either the contents or the frame.
        MatchCase {
            "contents", { window(1, 0, 0, 300, 200), window(2, 430, 359, 420, 320) }, QRect(430, 359, 420, 320), 2 },
        MatchCase {
            "frame", { window(1, 0, 0, 300, 200), window(2, 430, 359, 420, 320) }, QRect(429, 339, 422, 345), 2 },
        MatchCase { "off by rounding", { window(2, 430, 359, 420, 320) }, QRect(431, 358, 419, 322), 2 },
        // Two windows with the same bounds: the front one.
        MatchCase {
            "front first", { window(7, 10, 10, 200, 100), window(8, 10, 10, 200, 100) }, QRect(10, 10, 200, 100), 7 },
        // A toolkit that counts in pixels scaled by two.
        MatchCase {
            "scaled", { window(1, 0, 0, 300, 200), window(3, 200, 100, 800, 600) }, QRect(100, 50, 400, 300), 3 },
        // A toolkit that does not know where its window is.
        MatchCase {
            "size alone", { window(1, 0, 0, 300, 200), window(4, 500, 400, 640, 480) }, QRect(0, 0, 640, 480), 4 },
        MatchCase { "size alone, twice", { window(4, 0, 0, 640, 480), window(5, 500, 400, 640, 480) },
            QRect(30, 30, 640, 480), std::nullopt },
        // A menu or tooltip of the process: never its main window.
        MatchCase { "nothing fits", { window(1, 0, 0, 300, 200) }, QRect(40, 40, 120, 90), std::nullopt },
        MatchCase { "no windows", {}, QRect(0, 0, 300, 200), std::nullopt },
        MatchCase { "empty extents", { window(1, 0, 0, 300, 200) }, QRect(), std::nullopt }),
    [](const ::testing::TestParamInfo<MatchCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

// A window of the browser, its contents at the bounds given, titled as given.
Candidate titled(quint32 id, const QRect& client, const char* title)
{
    return { id, client, client.adjusted(-1, -20, 1, 5), QString::fromUtf8(title) };
}

using Frame = AtSpiWindowLocator::AccessibleWindow;

struct FrameCase {
    std::string name;
    QList<Candidate> candidates;
    // The front window, whose frame is looked for.
    quint32 window;
    QList<Frame> frames;
    // The index of its frame; none: it cannot be told.
    std::optional<qsizetype> expected;
};

void PrintTo(const FrameCase& match, std::ostream* out)
{
    *out << match.name;
}

std::string frameCaseName(const ::testing::TestParamInfo<FrameCase>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

class FrameMatching : public ::testing::TestWithParam<FrameCase> { };

TEST_P(FrameMatching, PicksTheFrameOfTheWindowOrSaysWhyNone)
{
    const AtSpiWindowLocator::FrameMatch match
        = AtSpiWindowLocator::frameOf(GetParam().candidates, GetParam().window, GetParam().frames);
    EXPECT_EQ(match.index, GetParam().expected) << match.failure.toStdString();
    // A frame that cannot be told is said to be so, never taken for no window.
    EXPECT_EQ(match.failure.isEmpty(), GetParam().expected.has_value()) << match.failure.toStdString();
}

const QRect maximised(0, 19, 1280, 1005);
const QRect beside(20, 20, 1050, 1004);

// Frames as the browser describes them, marked active or not.
Frame active(const char* name, std::optional<QRect> extents)
{
    return { QString::fromUtf8(name), extents, true };
}

Frame inactive(const char* name, std::optional<QRect> extents)
{
    return { QString::fromUtf8(name), extents, false };
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameMatching,
    ::testing::Values(
        // The browser marks its front window's frame active: that one, whatever titles and bounds say.
        FrameCase { "marked active, same bounds and title",
            { titled(2, maximised, "Problem loading page — Mozilla Firefox"),
                titled(1, maximised, "Problem loading page — Mozilla Firefox") },
            2,
            { inactive("Problem loading page — Mozilla Firefox", maximised),
                active("Problem loading page — Mozilla Firefox", maximised) },
            1 },
        FrameCase { "marked active, the first of the same bounds and title",
            { titled(1, maximised, "New Tab - Chromium"), titled(2, maximised, "New Tab - Chromium") }, 1,
            { active("New Tab - Chromium", maximised), inactive("New Tab - Chromium", maximised) }, 0 },
        FrameCase { "marked active, its title not yet on the frame",
            { titled(2, maximised, "News - Chromium"), titled(1, maximised, "Alpha - Chromium") }, 2,
            { inactive("Alpha - Chromium", maximised), active("New Tab - Chromium", maximised) }, 1 },
        FrameCase { "marked active, extents that fit no window",
            { titled(2, QRect(160, 120, 820, 640), "News — Mozilla Firefox"),
                titled(1, maximised, "Alpha — Mozilla Firefox") },
            2,
            { inactive("Alpha — Mozilla Firefox", maximised), active("News — Mozilla Firefox", QRect(0, 0, 640, 480)) },
            1 },
        // None marked active (a window activated before the browser's tree was asked for): titles
        // and bounds tell, where they can.
        FrameCase { "none marked active",
            { titled(2, maximised, "News - Chromium"), titled(1, maximised, "Alpha - Chromium") }, 2,
            { inactive("Alpha - Chromium", maximised), inactive("News - Chromium", maximised) }, 1 },
        FrameCase { "none marked active, same bounds and title",
            { titled(2, maximised, "New Tab - Chromium"), titled(1, maximised, "New Tab - Chromium") }, 2,
            { inactive("New Tab - Chromium", maximised), inactive("New Tab - Chromium", maximised) }, std::nullopt },
        FrameCase { "no frames", { titled(2, beside, "News - Chromium") }, 2, {}, std::nullopt },
        // The frame marked active says it is another window: the browser has not caught up yet.
        FrameCase { "marked active, named as another window",
            { titled(2, maximised, "News - Chromium"), titled(1, maximised, "Alpha - Chromium") }, 2,
            { active("Alpha - Chromium", maximised), inactive("News - Chromium", maximised) }, std::nullopt },
        FrameCase { "marked active, the bounds of another window",
            { titled(2, beside, "Alpha - Chromium"), titled(3, QRect(300, 300, 500, 400), "Alpha - Chromium") }, 2,
            { inactive("Alpha - Chromium", beside), active("Alpha - Chromium", QRect(300, 300, 500, 400)) },
            std::nullopt },
        // Several marked active (one of a window that has just closed): titles and bounds tell.
        // Two maximised windows: the same bounds, told by their titles, whichever is in front.
        FrameCase { "same bounds, the second window in front",
            { titled(2, maximised, "News - Chromium"), titled(1, maximised, "Alpha - Chromium") }, 2,
            { active("Alpha - Chromium", maximised), active("News - Chromium", maximised) }, 1 },
        FrameCase { "same bounds, the first window in front",
            { titled(1, maximised, "Alpha - Chromium"), titled(2, maximised, "News - Chromium") }, 1,
            { active("Alpha - Chromium", maximised), active("News - Chromium", maximised) }, 0 },
        // The same bounds and the same title: nothing tells them apart.
        FrameCase { "same bounds and title",
            { titled(2, maximised, "New Tab - Chromium"), titled(1, maximised, "New Tab - Chromium") }, 2,
            { active("New Tab - Chromium", maximised), active("New Tab - Chromium", maximised) }, std::nullopt },
        // Extents that fit no window (a toolkit that does not know where its window is put): the
        // title tells.
        FrameCase { "extents that fit no window",
            { titled(2, QRect(160, 120, 820, 640), "News — Mozilla Firefox"),
                titled(1, maximised, "Alpha — Mozilla Firefox") },
            2,
            { active("Alpha — Mozilla Firefox", maximised), active("News — Mozilla Firefox", QRect(0, 0, 640, 480)) },
            1 },
        // Extents of the other window's bounds: the title tells.
        FrameCase { "extents of the other window",
            { titled(2, beside, "News - Chromium"), titled(1, maximised, "Alpha - Chromium") }, 2,
            { active("Alpha - Chromium", maximised), active("News - Chromium", maximised) }, 1 },
        // A title not yet given to its frame: the bounds tell where they fit that window alone.
        FrameCase { "title not yet on the frame, bounds of its own",
            { titled(2, beside, "News - Chromium"), titled(1, maximised, "Alpha - Chromium") }, 2,
            { active("Alpha - Chromium", maximised), active("New Tab - Chromium", beside) }, 1 },
        FrameCase { "title not yet on the frame, the same bounds",
            { titled(2, maximised, "News - Chromium"), titled(1, maximised, "Alpha - Chromium") }, 2,
            { active("Alpha - Chromium", maximised), active("New Tab - Chromium", maximised) }, std::nullopt },
        // Windows of the same title: the bounds tell.
        FrameCase { "same title, bounds of their own",
            { titled(2, beside, "Alpha - Chromium"), titled(1, maximised, "Alpha - Chromium") }, 2,
            { active("Alpha - Chromium", maximised), active("Alpha - Chromium", beside) }, 1 },
        // A pop-up's frame of the same name beside the window's: the bounds tell.
        FrameCase { "two frames of its title",
            { titled(2, beside, "News - Chromium"), titled(1, maximised, "Alpha - Chromium") }, 2,
            { active("News - Chromium", QRect(300, 300, 400, 200)), active("News - Chromium", beside) }, 1 },
        // Frames that neither bear its title nor fit it (menus, tooltips).
        FrameCase { "nothing fits", { titled(2, beside, "News - Chromium") }, 2,
            { active("", QRect(113, 35, 880, 88)), active("", std::nullopt) }, std::nullopt }),
    frameCaseName);

class FrameBehindMatching : public ::testing::TestWithParam<FrameCase> { };

TEST_P(FrameBehindMatching, PicksTheFrameOfAWindowBehindOrSaysWhyNone)
{
    const AtSpiWindowLocator::FrameMatch match
        = AtSpiWindowLocator::frameBehind(GetParam().candidates, GetParam().window, GetParam().frames);
    EXPECT_EQ(match.index, GetParam().expected) << match.failure.toStdString();
    EXPECT_EQ(match.failure.isEmpty(), GetParam().expected.has_value()) << match.failure.toStdString();
}

// The window looked for is behind the front one (listed first): the frame marked active is the
// front window's, and the others are told by title and bounds.
INSTANTIATE_TEST_SUITE_P(Cases, FrameBehindMatching,
    ::testing::Values(FrameCase { "told by its title",
                          { titled(1, maximised, "Alpha - Chromium"), titled(2, maximised, "Word - Chromium") }, 2,
                          { active("Alpha - Chromium", maximised), inactive("Word - Chromium", maximised) }, 1 },
        FrameCase { "told by its bounds",
            { titled(1, QRect(160, 120, 820, 640), "Alpha — Mozilla Firefox"),
                titled(2, maximised, "Alpha — Mozilla Firefox") },
            2,
            { inactive("Alpha — Mozilla Firefox", maximised),
                active("Alpha — Mozilla Firefox", QRect(160, 120, 820, 640)) },
            0 },
        // The frame marked active bears its title (the browser has not caught up with a title
        // change): it is the front window's all the same, and the one left does not fit.
        FrameCase { "never the frame marked active",
            { titled(1, QRect(160, 120, 820, 640), "Alpha - Chromium"), titled(2, maximised, "Word - Chromium") }, 2,
            { active("Word - Chromium", QRect(160, 120, 820, 640)),
                inactive("New Tab - Chromium", QRect(300, 300, 400, 200)) },
            std::nullopt },
        FrameCase { "the same bounds and title as the front window",
            { titled(1, maximised, "New Tab - Chromium"), titled(2, maximised, "New Tab - Chromium"),
                titled(3, maximised, "New Tab - Chromium") },
            3,
            { active("New Tab - Chromium", maximised), inactive("New Tab - Chromium", maximised),
                inactive("New Tab - Chromium", maximised) },
            std::nullopt },
        FrameCase { "gone", { titled(1, maximised, "Alpha - Chromium") }, 2,
            { active("Alpha - Chromium", maximised), inactive("Word - Chromium", maximised) }, std::nullopt }),
    frameCaseName);

} // namespace
} // namespace qst
