#include "QSTShared/Date.h"
#include "QSTShared/ManualClock.h"
#include "QSTShared/QSTDateFormatters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace qst {
namespace {

using namespace std::chrono;

Clock::TimePoint at(nanoseconds sinceEpoch)
{
    return Clock::TimePoint(duration_cast<Clock::TimePoint::duration>(sinceEpoch));
}

QDateTime utc(const char* text)
{
    return *QSTDateFormatters::utc().date(text);
}

TEST(Date, MillisecondsRoundHalfAwayFromZero)
{
    struct Case {
        nanoseconds moment;
        std::int64_t millis;
    };
    for (const Case& c : { Case { 0ns, 0 }, Case { 400'000ns, 0 }, Case { 499'999ns, 0 }, Case { 500'000ns, 1 },
             Case { -400'000ns, 0 }, Case { -500'000ns, -1 }, Case { 1'000'500'000ns, 1001 },
             Case { -1'000'500'000ns, -1001 }, Case { 1'000'499'999ns, 1000 },
             Case { nanoseconds(1714571107250ms), 1714571107250 }, Case { nanoseconds(-1ms), -1 } }) {
        EXPECT_EQ(millisecondsSince1970(at(c.moment)), c.millis) << c.moment.count() << " ns";
    }
}

TEST(Date, FromMillisecondsIsExactAndClampsAtTheEnds)
{
    EXPECT_EQ(fromMilliseconds(1500).time_since_epoch(), duration_cast<Clock::TimePoint::duration>(1500ms));
    EXPECT_EQ(fromMilliseconds(-1).time_since_epoch(), duration_cast<Clock::TimePoint::duration>(-1ms));
    EXPECT_EQ(millisecondsSince1970(fromMilliseconds(1714571107250)), 1714571107250);
    EXPECT_EQ(fromMilliseconds(std::numeric_limits<std::int64_t>::max()), Clock::TimePoint::max());
    EXPECT_EQ(fromMilliseconds(std::numeric_limits<std::int64_t>::min()), Clock::TimePoint::min());
}

TEST(Date, CurrentUtcStringUsesTheClock)
{
    const ManualClock clock(at(nanoseconds(1714571107250ms) + 900'000ns));
    EXPECT_EQ(currentUTCString(clock), "2024-05-01T13:45:07.250Z");
}

TEST(Date, WeekdaySymbolsStartOnTheFirstWeekdayAndAreCapitalised)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(orderedShortWeekdaySymbols(2, english),
        (std::vector<QString> { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" }));
    EXPECT_EQ(orderedShortWeekdaySymbols(1, english).front(), "Sun");
    EXPECT_EQ(orderedShortWeekdaySymbols(7, english).front(), "Sat");
    const auto french = orderedShortWeekdaySymbols(2, QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(french.front(), "Lun.");
    EXPECT_EQ(firstWeekday(), firstWeekday());
    EXPECT_GE(firstWeekday(), 1);
    EXPECT_LE(firstWeekday(), 7);
}

// Everything below runs under several time zones, whole-hour and not.
struct ZoneCase {
    const char* zone;
    // The first moment of the local day of 2024-05-01T20:00:00.000Z, in UTC text.
    const char* startOfDay;
    const char* isoDateTime; // of the same moment
    const char* isoDate;
};

class DateInZone : public ::testing::TestWithParam<ZoneCase> {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        hadZone_ = old != nullptr;
        saved_ = old ? old : "";
        setenv("TZ", GetParam().zone, 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadZone_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool hadZone_ = false;
    std::string saved_;
};

TEST_P(DateInZone, ServiceTextsAndMillisecondsDoNotDependOnTheZone)
{
    const auto half = QDateTime::fromMSecsSinceEpoch(500, QTimeZone::utc());
    EXPECT_EQ(QSTDateFormatters::utc().string(half), "1970-01-01T00:00:00.500Z");
    EXPECT_EQ(QSTDateFormatters::utc().string(half.toLocalTime()), "1970-01-01T00:00:00.500Z");
    const auto parsed = QSTDateFormatters::utc().date("2024-05-01T13:45:07.250Z");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(millisecondsSince1970(toTimePoint(*parsed)), 1714571107250);
    EXPECT_EQ(QSTDateFormatters::utc().string(toDateTime(toTimePoint(*parsed))), "2024-05-01T13:45:07.250Z");
}

TEST_P(DateInZone, DayOperationsFollowTheLocalDay)
{
    const QDateTime moment = utc("2024-05-01T20:00:00.000Z");
    EXPECT_EQ(QSTDateFormatters::utc().string(startOfDay(moment)), GetParam().startOfDay);
    EXPECT_EQ(isoDateTimeString(moment), GetParam().isoDateTime);
    EXPECT_EQ(isoDateString(moment), GetParam().isoDate);
    EXPECT_TRUE(isSameDay(moment, startOfDay(moment)));
    EXPECT_FALSE(isSameDay(moment, startOfDay(moment).addSecs(-1)));
    EXPECT_EQ(hour(startOfDay(moment)), 0);
    EXPECT_EQ(minute(startOfDay(moment)), 0);
}

TEST_P(DateInZone, MonthOperations)
{
    // The middle of February 2024, a leap year, wherever the zone.
    const QDateTime february = QDateTime(QDate(2024, 2, 14), QTime(12, 0));
    EXPECT_EQ(startOfMonth(february), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    EXPECT_EQ(endOfMonth(february), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(numberOfDaysInMonth(february), 29);
    EXPECT_EQ(month(february), 2);

    // September 2024 begins on a Sunday: with Sunday first the grid is just the month.
    const QDateTime september = QDateTime(QDate(2024, 9, 20), QTime(8, 30));
    const auto sundayFirst = calendarGridDays(september, 1);
    ASSERT_EQ(sundayFirst.size(), 30u);
    EXPECT_EQ(sundayFirst.front(), QDateTime(QDate(2024, 9, 1), QTime(0, 0)));
    EXPECT_EQ(sundayFirst.back(), QDateTime(QDate(2024, 9, 30), QTime(0, 0)));

    // With Monday first, six days of August lead.
    EXPECT_EQ(calendarGridStart(september, 2), QDateTime(QDate(2024, 8, 26), QTime(0, 0)));
    const auto mondayFirst = calendarGridDays(september, 2);
    ASSERT_EQ(mondayFirst.size(), 36u);
    EXPECT_EQ(mondayFirst[5], QDateTime(QDate(2024, 8, 31), QTime(0, 0)));
    EXPECT_EQ(mondayFirst[6], QDateTime(QDate(2024, 9, 1), QTime(0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Zones, DateInZone,
    ::testing::Values(ZoneCase { "UTC", "2024-05-01T00:00:00.000Z", "2024-05-01T20:00:00Z", "2024-05-01" },
        ZoneCase { "Asia/Kolkata", "2024-05-01T18:30:00.000Z", "2024-05-02T01:30:00+05:30", "2024-05-02" },
        ZoneCase { "America/St_Johns", "2024-05-01T02:30:00.000Z", "2024-05-01T17:30:00-02:30", "2024-05-01" }),
    [](const auto& info) {
        std::string name = info.param.zone;
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        return name;
    });

} // namespace
} // namespace qst
