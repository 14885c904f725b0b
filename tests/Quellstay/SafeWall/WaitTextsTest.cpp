#include "Quellstay/SafeWall/CountdownTiles.h"
#include "Quellstay/SafeWall/SafeWallWaitTime.h"
#include "Quellstay/SafeWall/WaitTimeOptionsModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qst {
namespace {

TEST(SafeWallWaitTime, NamesTheRealWait)
{
    struct Row {
        std::int64_t minutes;
        const char* text;
        std::int64_t seconds;
    };
    const Row rows[] {
        { 60, "1 hour", 3600 },
        { 180, "3 hours", 10800 },
        { 360, "6 hours", 21600 },
        { 45, "45 minutes", 2700 },
        { 720, "12 hours", 43200 },
        { 90, "90 minutes", 5400 },
        { 1, "1 minute", 60 },
        { 6000, "100 hours", 360000 },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SafeWallWaitTime::text(row.minutes), QString::fromLatin1(row.text)) << row.minutes;
        EXPECT_EQ(SafeWallWaitTime::label(SafeWallConfig({}, SafeWallConfig::UnlockRule::timePassed, row.minutes, {})),
            QString::fromLatin1(row.text));
        EXPECT_EQ(SafeWallWaitTime::length(row.minutes), std::chrono::seconds(row.seconds)) << row.minutes;
    }
}

TEST(SafeWallWaitTime, NoUsableWaitIsNoWait)
{
    const std::optional<std::int64_t> unusable[] { std::nullopt, 0, -60, std::numeric_limits<std::int64_t>::max() / 60,
        std::numeric_limits<std::int64_t>::max() };
    for (const auto& minutes : unusable) {
        EXPECT_FALSE(SafeWallWaitTime::length(minutes).has_value()) << minutes.value_or(-1);
        EXPECT_FALSE(SafeWallWaitTime::label(SafeWallConfig({}, SafeWallConfig::UnlockRule::timePassed, minutes, {})));
    }
    EXPECT_FALSE(SafeWallWaitTime::label(std::nullopt).has_value());
}

TEST(CountdownTiles, SplitsTheSecondsLeft)
{
    struct Row {
        double seconds;
        const char* hours;
        const char* minutes;
        const char* secondsText;
    };
    const Row rows[] {
        { 3600, "01", "00", "00" },
        { 3599, "00", "59", "59" },
        { 10800, "03", "00", "00" },
        { 21600, "06", "00", "00" },
        { 360000, "100", "00", "00" },
        { 3660.1, "01", "01", "01" }, // a part of a second counts as a whole one
        { 59.5, "00", "01", "00" },
        { 0.4, "00", "00", "01" },
        { 0.000001, "00", "00", "01" }, // zero only once the wait has passed
        { 1, "00", "00", "01" },
        { 0, "00", "00", "00" },
        { -5, "00", "00", "00" },
    };
    for (const Row& row : rows) {
        const CountdownTiles tiles = CountdownTiles::of(row.seconds);
        EXPECT_EQ(CountdownTiles::text(tiles.hours), QString::fromLatin1(row.hours)) << row.seconds;
        EXPECT_EQ(CountdownTiles::text(tiles.minutes), QString::fromLatin1(row.minutes)) << row.seconds;
        EXPECT_EQ(CountdownTiles::text(tiles.seconds), QString::fromLatin1(row.secondsText)) << row.seconds;
    }
}

TEST(WaitTimeOptionsModel, RowsNameTheirMinutes)
{
    WaitTimeOptionsModel model({ 60, 180, 360, 45 });
    ASSERT_EQ(model.rowCount(), 4);
    const char* texts[] { "1 hour", "3 hours", "6 hours", "45 minutes" };
    const qlonglong minutes[] { 60, 180, 360, 45 };
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(
            model.data(model.index(row), WaitTimeOptionsModel::textRole).toString(), QString::fromLatin1(texts[row]));
        EXPECT_EQ(model.data(model.index(row), WaitTimeOptionsModel::minutesRole).toLongLong(), minutes[row]);
    }
}

TEST(WaitTimeOptionsModel, ListsTheCurrentWaitInItsPlaceAndMarksIt)
{
    struct Case {
        std::int64_t current;
        std::vector<std::int64_t> shown;
    };
    for (const Case& example : { Case { 45, { 45, 60, 180, 360 } }, Case { 180, { 60, 180, 360 } },
             Case { 90, { 60, 90, 180, 360 } }, Case { 720, { 60, 180, 360, 720 } } }) {
        SCOPED_TRACE(example.current);
        WaitTimeOptionsModel model({ 60, 180, 360 });
        model.setCurrent(example.current);
        EXPECT_EQ(model.minutes(), example.shown);
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(model.data(model.index(row), WaitTimeOptionsModel::isCurrentRole).toBool(),
                model.minutes()[std::size_t(row)] == example.current);
        }
    }
}

} // namespace
} // namespace qst
