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

} // namespace
} // namespace qst
