#include "QSTPlatform/linux/CommittedBar.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace qst {
namespace {

// One read of the bar: what the window shows, what the bar holds, whether it has the focus, and
// where the tab is then taken to be.
struct BarRead {
    const char* shown;
    const char* bar;
    bool focused;
    const char* committed;
};

struct CommittedBarCase {
    const char* name;
    std::vector<BarRead> reads;
};

void PrintTo(const CommittedBarCase& c, std::ostream* out)
{
    *out << c.name;
}

const CommittedBarCase committedBarCases[] = {
    { "TheBarNobodyEditsIsWhereTheTabIs", { { "Alpha", "http://news.test/", false, "http://news.test/" } } },
    // Typing takes the focus; a click in the page leaves the typed text without it.
    { "TextTypedAndLeftInTheBarIsNot",
        { { "Alpha", "http://news.test/", false, "http://news.test/" },
            { "Alpha", "http://other.test/", true, "http://news.test/" },
            { "Alpha", "http://other.test/", false, "http://news.test/" } } },
    // Escape: the bar shows where the tab is again, and follows it from then on.
    { "TheBarGivenUpIsWhereTheTabIsAgain",
        { { "Alpha", "http://news.test/", false, "http://news.test/" },
            { "Alpha", "http://other.test/", true, "http://news.test/" },
            { "Alpha", "http://news.test/", false, "http://news.test/" },
            { "Beta", "http://news.test/", false, "http://news.test/" },
            { "Beta", "http://news.test/Beta", false, "http://news.test/Beta" } } },
    // Another tab: the bar follows the window's title a moment later.
    { "ABarThatLagsBehindTheWindowCatchesUp",
        { { "Alpha", "http://news.test/", false, "http://news.test/" },
            { "Beta", "http://news.test/", false, "http://news.test/" },
            { "Beta", "http://other.test/", false, "http://other.test/" },
            { "Beta", "http://typed.test/", false, "http://other.test/" } } },
    { "ALaggingBarFocusedBeforeItCaughtUpIsNot",
        { { "Alpha", "http://news.test/", false, "http://news.test/" },
            { "Beta", "http://news.test/", false, "http://news.test/" },
            { "Beta", "http://typed.test/", true, "http://news.test/" },
            { "Beta", "http://typed.test/", false, "http://news.test/" } } },
    // Focused from the moment the window showed it: where the tab is cannot be told.
    { "ABarEditedFromTheStartTellsNothing",
        { { "Alpha", "http://typed.test/", true, nullptr }, { "Alpha", "http://typed.test/", false, nullptr } } },
};

class CommittedBarReads : public ::testing::TestWithParam<CommittedBarCase> { };

TEST_P(CommittedBarReads, TakesWhatTheBarHeldWhileNobodyEditedIt)
{
    CommittedBar bar;
    int step = 0;
    for (const BarRead& read : GetParam().reads) {
        SCOPED_TRACE(step++);
        const std::optional<QString> committed
            = bar.read(QString::fromUtf8(read.shown), QString::fromUtf8(read.bar), read.focused);
        EXPECT_EQ(committed.value_or(QStringLiteral("(none)")).toStdString(),
            read.committed ? std::string(read.committed) : std::string("(none)"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommittedBarReads, ::testing::ValuesIn(committedBarCases),
    [](const ::testing::TestParamInfo<CommittedBarCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst
