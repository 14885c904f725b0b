#include "Quellstay/Engine/Checks/RuleEvaluation.h"

#include "EngineCheckFixture.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace qst {
namespace {

// A moment on the wall clock of `zone`, "2023-11-13T23:30:00" (a Monday).
QDateTime at(const char* zone, const char* localTime)
{
    const QTimeZone timeZone(zone);
    EXPECT_TRUE(timeZone.isValid()) << zone;
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODate);
    return QDateTime(local.date(), local.time(), timeZone);
}

TriggerTimeInterval window(std::vector<std::string> days, std::string start, std::string until)
{
    return TriggerTimeInterval { std::move(days), "2023-01-01T" + start + "Z", "2023-01-01T" + until + "Z" };
}

TEST(Schedules, AWindowHoldsOnItsDaysBetweenItsTimesOfDayOnTheLocalClock)
{
    struct Case {
        const char* name;
        TriggerTimeInterval interval;
        const char* zone;
        const char* now;
        bool active;
    };
    const std::vector<std::string> monday { "monday" };
    const TriggerTimeInterval overnight = window(monday, "22:00:00.000", "06:00:00.000");
    const TriggerTimeInterval office = window({ "Monday" }, "09:00:00.000", "17:00:00.000");
    const std::vector<Case> cases {
        { "overnight, before midnight", overnight, "UTC", "2023-11-13T23:30:00", true },
        { "overnight, after midnight of the listed day", overnight, "UTC", "2023-11-13T05:00:00", true },
        { "overnight, after midnight of the next day", overnight, "UTC", "2023-11-14T01:00:00", false },
        { "overnight, next day listed too", window({ "monday", "tuesday" }, "22:00:00.000", "06:00:00.000"), "UTC",
            "2023-11-14T01:00:00", true },
        { "overnight, midday", overnight, "UTC", "2023-11-13T12:00:00", false },
        { "start counts", office, "UTC", "2023-11-13T09:00:00", true },
        { "end counts", office, "UTC", "2023-11-13T17:00:00", true },
        { "a second after the end", office, "UTC", "2023-11-13T17:00:01", false },
        { "a second before the start", office, "UTC", "2023-11-13T08:59:59", false },
        { "fractions of a second do not count", window(monday, "09:00:00.900", "09:00:00.100"), "UTC",
            "2023-11-13T09:00:00", true },
        { "a day in capitals", window({ "MONDAY" }, "09:00:00.000", "17:00:00.000"), "UTC", "2023-11-13T10:00:00",
            true },
        // The stored times are read as the user's own clock, wherever the user is.
        { "New York morning", office, "America/New_York", "2023-11-13T10:00:00", true },
        { "New York early, inside the window in UTC", office, "America/New_York", "2023-11-13T08:00:00", false },
        { "New York evening, Tuesday in UTC", window(monday, "19:00:00.000", "21:00:00.000"), "America/New_York",
            "2023-11-13T20:00:00", true },
        { "Tokyo Tuesday morning, Monday in UTC", window({ "tuesday" }, "06:00:00.000", "08:00:00.000"), "Asia/Tokyo",
            "2023-11-14T07:00:00", true },
        { "Tokyo, the UTC weekday does not count", window(monday, "06:00:00.000", "08:00:00.000"), "Asia/Tokyo",
            "2023-11-14T07:00:00", false },
        { "an offset time is read in UTC",
            TriggerTimeInterval { monday, "2023-01-01T09:30:00.000+02:00", "2023-01-01T08:00:00.000Z" }, "UTC",
            "2023-11-13T07:45:00", true },
        { "a start that does not read", TriggerTimeInterval { monday, "09:00", "2023-01-01T17:00:00.000Z" }, "UTC",
            "2023-11-13T10:00:00", false },
        { "an end that does not read", TriggerTimeInterval { monday, "2023-01-01T09:00:00.000Z", "" }, "UTC",
            "2023-11-13T10:00:00", false },
        { "no weekday named", window({ "funday", "mon" }, "00:00:00.000", "23:59:59.000"), "UTC", "2023-11-13T10:00:00",
            false },
        { "no days", window({}, "00:00:00.000", "23:59:59.000"), "UTC", "2023-11-13T10:00:00", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleEvaluation::isTimeIntervalActive(c.interval, at(c.zone, c.now)), c.active) << c.name;
    }
}

TEST(Schedules, ARuleIsInForceAnyTimeOrInsideItsFirstWindowOnly)
{
    const QDateTime mondayTen = at("UTC", "2023-11-13T10:00:00");
    TriggerBlockModel rule = test::appRule("r", { "x" });
    EXPECT_TRUE(RuleEvaluation::isInForce(rule, mondayTen));

    rule.timeframe = TimeframeEnum::duringCertainTime;
    EXPECT_FALSE(RuleEvaluation::isInForce(rule, mondayTen));
    rule.timeIntervals = std::vector<TriggerTimeInterval> {};
    EXPECT_FALSE(RuleEvaluation::isInForce(rule, mondayTen));

    const TriggerTimeInterval now = window({ "monday" }, "09:00:00.000", "11:00:00.000");
    const TriggerTimeInterval later = window({ "monday" }, "12:00:00.000", "13:00:00.000");
    rule.timeIntervals = std::vector { now, later };
    EXPECT_TRUE(RuleEvaluation::isInForce(rule, mondayTen));
    rule.timeIntervals = std::vector { later, now };
    EXPECT_FALSE(RuleEvaluation::isInForce(rule, mondayTen));

    // An any-time rule ignores its windows.
    rule.timeframe = TimeframeEnum::anytime;
    EXPECT_TRUE(RuleEvaluation::isInForce(rule, mondayTen));
}

class ScheduledRules : public test::EngineCheckFixture { };

TEST_F(ScheduledRules, TheTickReadsSchedulesOnTheCalendarsClock)
{
    TriggerBlockModel rule = test::appRule("r1", { "sketch pad" });
    rule.timeframe = TimeframeEnum::duringCertainTime;
    rule.timeIntervals = std::vector { window({ "monday" }, "09:00:00.000", "17:00:00.000") };
    observer().setCalendarTimeZone(QTimeZone("America/New_York"));
    front(editor);
    start({ rule });

    // 13:00 UTC is 08:00 in New York: not yet.
    clock.set(fromMilliseconds(test::kMondayMidnightUTC + 13 * 3'600'000));
    tick();
    EXPECT_EQ(shieldOver(40, editor), nullptr);
    EXPECT_TRUE(store.buckets().empty());

    // 15:00 UTC is 10:00 in New York.
    clock.set(fromMilliseconds(test::kMondayMidnightUTC + 15 * 3'600'000));
    tick();
    EXPECT_EQ(textOf(shieldOver(40, editor)), QStringLiteral("You opened 'Sketch Pad' on your computer"));
}

} // namespace
} // namespace qst
