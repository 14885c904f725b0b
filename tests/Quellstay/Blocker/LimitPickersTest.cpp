#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/Blocker/DurationPickerModel.h"
#include "Quellstay/Blocker/NumberOfTimesPickerModel.h"

#include "Quellstay/Stores/AppsInfoStore.h"

#include "ManualScheduler.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace qst {
namespace {

class LimitPickersTest : public ::testing::Test {
protected:
    AppsInfoStore apps { nullptr };
    test::ManualScheduler scheduler;
    AddCustomRuleViewModel wizard { apps, scheduler };
    DurationPickerModel duration { wizard };
    NumberOfTimesPickerModel times { wizard };
};

TEST_F(LimitPickersTest, TotalMinutesAreHeldToTheirRanges)
{
    const std::vector<std::tuple<int, int, int>> cases { { 1, 30, 90 }, { 2, 75, 179 }, { -3, -5, 0 }, { 0, 0, 0 },
        { 9'999, 59, 599'999 } };
    for (const auto& [hour, minute, total] : cases) {
        EXPECT_EQ(DurationPickerModel::totalMinutesValidated(hour, minute), total) << hour << ":" << minute;
    }
}

TEST_F(LimitPickersTest, TheDurationSheetCommitsOnlyAnAcceptedOk)
{
    struct Case {
        int hour;
        int minute;
        bool accepted;
        int total;
        std::string_view message;
    };
    for (const Case& c :
        { Case { 2, 15, true, 135, {} }, Case { 0, 0, false, 5, DurationPickerModel::zeroDurationMessage },
            Case { 10'000, 0, false, 5, DurationPickerModel::tooManyHoursMessage },
            Case { 2'000'000'000, 59, false, 5, DurationPickerModel::tooManyHoursMessage } }) {
        SCOPED_TRACE(c.hour);
        wizard.setTotalMinutesAllowed(5);
        wizard.setIsDurationPickerPresented(true);
        duration.open();
        EXPECT_EQ(duration.minute(), 5);
        duration.setHour(c.hour);
        duration.setMinute(c.minute);
        EXPECT_EQ(wizard.totalMinutesAllowed(), 5) << "the sheet edits a copy";
        EXPECT_EQ(duration.accept(), c.accepted);
        EXPECT_EQ(wizard.totalMinutesAllowed(), c.total);
        EXPECT_EQ(wizard.isDurationPickerPresented(), !c.accepted);
        if (!c.accepted) {
            ASSERT_TRUE(duration.error());
            EXPECT_EQ(duration.error()->errorDescription(), std::string(c.message));
            duration.cancel();
            EXPECT_EQ(wizard.totalMinutesAllowed(), 5) << "Cancel leaves the total";
            EXPECT_FALSE(wizard.isDurationPickerPresented());
        }
    }
}

TEST_F(LimitPickersTest, TheNumberSheetRefusesBelowOneAndCancelRestores)
{
    wizard.setOpenAppMaxAttempts(3);
    for (const int value : { 0, -2 }) {
        times.open();
        times.setValue(value);
        EXPECT_FALSE(times.accept());
        ASSERT_TRUE(times.error());
        EXPECT_EQ(times.error()->errorDescription(), "Value must be greater than 0");
        times.cancel();
        EXPECT_EQ(wizard.openAppMaxAttempts(), 3) << value << " does not survive Cancel";
    }
    times.open();
    EXPECT_FALSE(times.error()) << "a reopened sheet starts without the alert";
    times.setValue(7);
    EXPECT_TRUE(times.accept());
    EXPECT_EQ(wizard.openAppMaxAttempts(), 7);
}

// Up and Down in the sheets' boxes: the hours and the count stay within what OK takes, the
// minutes go round the hour, and no step runs past the ends of an int.
TEST_F(LimitPickersTest, TheArrowsStepEachBoxWithinItsRange)
{
    const std::vector<std::tuple<int, int, int>> hours { { 0, 1, 1 }, { 0, -1, 0 }, { 5, -1, 4 },
        { DurationPickerModel::maxHours, 1, DurationPickerModel::maxHours }, { -7, 1, 1 } };
    for (const auto& [hour, by, stepped] : hours) {
        EXPECT_EQ(duration.steppedHour(hour, by), stepped) << hour << " by " << by;
    }
    const std::vector<std::tuple<int, int, int>> minutes { { 59, 1, 0 }, { 0, -1, 59 }, { 75, -1, 58 } };
    for (const auto& [minute, by, stepped] : minutes) {
        EXPECT_EQ(duration.steppedMinute(minute, by), stepped) << minute << " by " << by;
    }
    const std::vector<std::tuple<int, int, int>> counts { { 1, -1, 1 }, { 1, 1, 2 }, { -3, 1, 1 },
        { std::numeric_limits<int>::max(), 1, std::numeric_limits<int>::max() } };
    for (const auto& [count, by, stepped] : counts) {
        EXPECT_EQ(times.stepped(count, by), stepped) << count << " by " << by;
    }
}

} // namespace
} // namespace qst
