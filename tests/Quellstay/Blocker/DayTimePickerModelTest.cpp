#include "Quellstay/Blocker/DayTimePickerModel.h"

#include <gtest/gtest.h>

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
        std::make_tuple(0, 0, false, 0, 0, false));
}

} // namespace
} // namespace qst
