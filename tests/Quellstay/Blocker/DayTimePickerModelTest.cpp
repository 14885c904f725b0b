#include "Quellstay/Blocker/DayTimePickerModel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <tuple>
#include <variant>

namespace qst {
namespace {

struct Entry {
    std::vector<int> days;
    int startHour;
    int startMinute;
    bool startIsPM;
    int endHour;
    int endMinute;
    bool endIsPM;
};

void fillIn(DayTimePickerModel& picker, const Entry& entry)
{
    for (int day : entry.days) {
        picker.toggleDay(day);
    }
    picker.startHour = entry.startHour;
    picker.startMinute = entry.startMinute;
    picker.startIsPM = entry.startIsPM;
    picker.endHour = entry.endHour;
    picker.endMinute = entry.endMinute;
    picker.endIsPM = entry.endIsPM;
}

TEST(DayTimePickerModelTest, TheFirstFailedCheckDecides)
{
    using P = DayTimePickerModel;
    const std::vector<std::pair<Entry, std::string_view>> cases {
        { { {}, 0, 0, false, 0, 0, false }, P::noDaysSelectedMessage },
        { { { 0 }, 0, 0, false, 0, 0, false }, P::invalidHourMessage },
        { { { 0 }, 0, 60, false, 13, 0, false }, P::invalidHourMessage }, // hours before minutes
        { { { 0 }, 9, 0, false, 13, 0, false }, P::invalidHourMessage },
        { { { 0 }, 9, 60, false, 10, 0, false }, P::invalidMinuteMessage },
        { { { 0 }, 9, 0, false, 10, -1, false }, P::invalidMinuteMessage },
        { { { 0 }, 12, 0, false, 12, 0, false }, P::identicalTimesMessage },
        { { { 0 }, 12, 0, true, 12, 0, true }, P::identicalTimesMessage },
    };
    for (const auto& [entry, message] : cases) {
        DayTimePickerModel picker;
        fillIn(picker, entry);
        const auto result = picker.makeTriggerTimeInterval();
        ASSERT_TRUE(std::holds_alternative<std::string_view>(result)) << message;
        EXPECT_EQ(std::get<std::string_view>(result), message);
    }
}

TEST(DayTimePickerModelTest, TheWindowIsTheClockTimeInUtcWithDaysInTextOrder)
{
    struct Case {
        Entry entry;
        std::vector<std::string> days;
        std::string start;
        std::string end;
    };
    const std::vector<Case> cases {
        { { { 0, 2, 4 }, 9, 30, true, 6, 0, false }, { "Friday", "Monday", "Wednesday" }, "2025-12-12T21:30:00.000Z",
            "2025-12-12T06:00:00.000Z" },
        { { { 1 }, 12, 0, false, 12, 0, true }, { "Tuesday" }, "2025-12-12T00:00:00.000Z", "2025-12-12T12:00:00.000Z" },
        { { { 0, 1, 2, 3, 4, 5, 6 }, 12, 15, true, 1, 5, true },
            { "Friday", "Monday", "Saturday", "Sunday", "Thursday", "Tuesday", "Wednesday" },
            "2025-12-12T12:15:00.000Z", "2025-12-12T13:05:00.000Z" },
        { { { 6 }, 12, 15, false, 10, 0, true }, { "Sunday" }, "2025-12-12T00:15:00.000Z", "2025-12-12T22:00:00.000Z" },
    };
    for (const Case& c : cases) {
        DayTimePickerModel picker;
        fillIn(picker, c.entry);
        const auto interval = picker.accept();
        ASSERT_TRUE(interval) << c.start;
        EXPECT_EQ(interval->days, c.days);
        EXPECT_EQ(interval->startingAtTime, c.start);
        EXPECT_EQ(interval->untilTime, c.end);
        EXPECT_TRUE(interval->startDate()) << "the service's date-time form";
    }
}

TEST(DayTimePickerModelTest, ATwiceTappedDayIsOffAndLabelsAreDistinct)
{
    DayTimePickerModel picker;
    picker.toggleDay(3);
    picker.toggleDay(3);
    picker.toggleDay(9);
    EXPECT_FALSE(picker.isDaySelected(3));
    EXPECT_FALSE(picker.accept());
    ASSERT_TRUE(picker.error());
    EXPECT_EQ(picker.dayLabel(3), QStringLiteral("TH"));
    EXPECT_EQ(picker.dayLabel(5), QStringLiteral("ST"));
    EXPECT_EQ(picker.dayLabel(6), QStringLiteral("S"));
}

// The sheet opens on an accepted window as it was entered: the clock times read on the 12-hour
// clock (midnight 12 AM, noon 12 PM), so that OK unchanged gives the same window again.
TEST(DayTimePickerModelTest, OpenedOnAWindowItShowsItsEntriesAndOkGivesItBack)
{
    const std::vector<Entry> entries {
        { { 0, 2, 4 }, 9, 30, true, 6, 0, false },
        { { 1 }, 12, 0, false, 12, 0, true },
        { { 0, 1, 2, 3, 4, 5, 6 }, 12, 15, true, 1, 5, true },
        { { 6 }, 12, 45, false, 11, 59, true },
    };
    for (const Entry& entry : entries) {
        DayTimePickerModel entered;
        fillIn(entered, entry);
        const auto window = entered.accept();
        ASSERT_TRUE(window);
        SCOPED_TRACE(window->startingAtTime + " " + window->untilTime);

        DayTimePickerModel picker;
        fillIn(picker, { { 3 }, 7, 7, true, 8, 8, true }); // edits left in the sheet
        picker.open(window);
        for (int day = 0; day < 7; ++day) {
            EXPECT_EQ(picker.isDaySelected(day), std::count(entry.days.begin(), entry.days.end(), day) == 1) << day;
        }
        EXPECT_EQ(std::tie(picker.startHour, picker.startMinute, picker.startIsPM, picker.endHour, picker.endMinute,
                      picker.endIsPM),
            std::tie(
                entry.startHour, entry.startMinute, entry.startIsPM, entry.endHour, entry.endMinute, entry.endIsPM));
        EXPECT_EQ(picker.accept(), window);
    }
}

// What the service holds: weekday names in any case, an offset time read in UTC; what cannot be
// read starts as the sheet does without a window.
TEST(DayTimePickerModelTest, AStoredWindowOpensAsTheServiceWroteIt)
{
    DayTimePickerModel picker;
    picker.open(TriggerTimeInterval { { "monday", "SUNDAY", "someday" }, "2025-12-12T01:30:00.000+02:00", "noon" });
    EXPECT_TRUE(picker.isDaySelected(0));
    EXPECT_TRUE(picker.isDaySelected(6));
    EXPECT_EQ(std::count_if(picker.selectedDays.begin(), picker.selectedDays.end(), [](bool on) { return on; }), 2);
    EXPECT_EQ(std::tie(picker.startHour, picker.startMinute, picker.startIsPM), std::make_tuple(11, 30, true))
        << "01:30 at +02:00 is 23:30 UTC";
    EXPECT_EQ(std::tie(picker.endHour, picker.endMinute, picker.endIsPM), std::make_tuple(12, 0, false));
}

// The hour boxes read the 12-hour clock, whose midnight is 12 AM: typed 0 is 12, and the arrows
// go round 1..12; the minutes go round 0..59. Neither touches AM/PM.
TEST(DayTimePickerModelTest, TheBoxesStepRoundTheTwelveHourClock)
{
    DayTimePickerModel picker;
    EXPECT_EQ(picker.enteredHour(0), 12);
    EXPECT_EQ(picker.enteredHour(7), 7);
    EXPECT_EQ(picker.enteredHour(13), 13) << "refused on OK, not changed";
    const std::vector<std::tuple<int, int, int>> hours { { 12, 1, 1 }, { 1, -1, 12 }, { 11, 1, 12 }, { 12, -1, 11 },
        { 0, 1, 1 }, { 0, -1, 11 }, { 13, 1, 1 }, { -4, -1, 12 } };
    for (const auto& [hour, by, stepped] : hours) {
        EXPECT_EQ(picker.steppedHour(hour, by), stepped) << hour << " by " << by;
    }
    const std::vector<std::tuple<int, int, int>> minutes { { 59, 1, 0 }, { 0, -1, 59 }, { 30, 1, 31 }, { 75, 1, 0 },
        { -5, -1, 59 } };
    for (const auto& [minute, by, stepped] : minutes) {
        EXPECT_EQ(picker.steppedMinute(minute, by), stepped) << minute << " by " << by;
    }
}

TEST(DayTimePickerModelTest, ResetClearsEveryEntryAndTheAlertInOneChange)
{
    DayTimePickerModel picker;
    fillIn(picker, { { 1, 4 }, 9, 30, true, 11, 15, true });
    picker.startHour = 13;
    EXPECT_FALSE(picker.accept()) << "the alert shows";
    int changes = 0;
    QObject::connect(&picker, &DayTimePickerModel::changed, [&] { ++changes; });

    picker.reset();

    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(picker.error());
    for (int day = 0; day < 7; ++day) {
        EXPECT_FALSE(picker.isDaySelected(day)) << day;
    }
    EXPECT_EQ(std::tie(picker.startHour, picker.startMinute, picker.startIsPM, picker.endHour, picker.endMinute,
                  picker.endIsPM),
        std::make_tuple(12, 0, false, 12, 0, false))
        << "both times at 12:00 AM, midnight on the 12-hour clock";
    picker.toggleDay(0);
    const auto result = picker.makeTriggerTimeInterval();
    ASSERT_TRUE(std::holds_alternative<std::string_view>(result));
    EXPECT_EQ(std::get<std::string_view>(result), DayTimePickerModel::identicalTimesMessage)
        << "the starting hours are hours of the 12-hour clock";
}

} // namespace
} // namespace qst
