#include "ProtectionTestSupport.h"

#include "QSTRepository/Protection/TriggerBlockModel.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace qst {
namespace {

// Window times are wall-clock times stored as UTC texts: what they show and the moments they name
// must not depend on the zone the program runs in.
class RuleDisplayTexts : public ::testing::TestWithParam<const char*> {
protected:
    test::ScopedTimeZone zone { GetParam() };
};

TriggerTimeInterval window(std::string start, std::string until, std::vector<std::string> days = { "Monday" })
{
    return TriggerTimeInterval { std::move(days), std::move(start), std::move(until) };
}

TriggerBlockModel rule(SituationEnum situation, TimeframeEnum timeframe, std::int64_t howLong = 0,
    std::optional<std::int64_t> limit = std::nullopt,
    std::optional<std::vector<TriggerTimeInterval>> windows = std::nullopt)
{
    std::optional<OpenedAppModel> openedApp;
    if (limit) {
        openedApp = OpenedAppModel { *limit, 0, "o" };
    }
    return TriggerBlockModel("r",
        TriggerWrapperModel { "w", TriggerModel { "t", "Games", {}, {}, {}, {}, {} }, {}, {}, {} }, std::nullopt,
        std::nullopt, howLong, situation, timeframe, openedApp, std::move(windows));
}

TEST_P(RuleDisplayTexts, WeekdayNumbersCountFromSunday)
{
    struct Day {
        const char* name;
        std::optional<int> number;
    };
    for (const auto& [name, number] : {
             Day { "sunday", 1 },
             Day { "Monday", 2 },
             Day { "MONDAY", 2 },
             Day { "monday", 2 },
             Day { "mOnDaY", 2 },
             Day { "Tuesday", 3 },
             Day { "Wednesday", 4 },
             Day { "THURSDAY", 5 },
             Day { "Friday", 6 },
             Day { "Saturday", 7 },
             Day { "Mon", {} },
             Day { " monday", {} },
             Day { "monday ", {} },
             Day { "", {} },
             Day { "Sun", {} },
             Day { "mondays", {} },
             Day { "lundi", {} },
             Day { "2", {} },
         }) {
        EXPECT_EQ(TriggerTimeInterval::weekdayNumber(name), number) << name;
    }
}

TEST_P(RuleDisplayTexts, WindowDatesReadTheServiceFormatStrictly)
{
    struct Case {
        const char* text;
        std::optional<qint64> msecs;
    };
    const qint64 nineThirtyUtc = QDateTime::fromString("2024-05-06T09:30:00Z", Qt::ISODate).toMSecsSinceEpoch();
    for (const auto& [text, msecs] : {
             Case { "2024-05-06T09:30:00.000Z", nineThirtyUtc },
             Case { "2024-05-06T09:30:00.250Z", nineThirtyUtc + 250 },
             Case { "2024-05-06T11:30:00.000+02:00", nineThirtyUtc },
             Case { "2024-05-06T04:00:00.000-05:30", nineThirtyUtc },
             Case { "2024-05-06T09:30:00.000+00:00", nineThirtyUtc },
             Case { "2024-05-06T09:30:00Z", {} },
             Case { "2024-05-06T09:30:00.0Z", {} },
             Case { "2024-05-06T09:30:00.000", {} },
             Case { "2024-05-06T09:30:00.000z", {} },
             Case { "2024-05-06T09:30:00.000+0200", {} },
             Case { "2024-05-06T09:30:00.000+2:000", {} },
             Case { "2024-05-06T09:30:00.000+24:00", {} },
             Case { "2024-05-06T09:30:00.000+02:60", {} },
             Case { "2024-05-06 09:30:00.000Z", {} },
             Case { "2024-02-30T09:30:00.000Z", {} },
             Case { "09:30", {} },
             Case { "", {} },
         }) {
        const auto window = TriggerTimeInterval { {}, text, text };
        const auto start = window.startDate();
        const auto end = window.endDate();
        ASSERT_EQ(start.has_value(), msecs.has_value()) << text;
        ASSERT_EQ(end.has_value(), msecs.has_value()) << text;
        if (msecs) {
            EXPECT_EQ(start->toMSecsSinceEpoch(), *msecs) << text;
            EXPECT_EQ(end->toMSecsSinceEpoch(), *msecs) << text;
        }
    }

    const auto window = TriggerTimeInterval { {}, "2024-05-06T09:30:00.000Z", "bad" };
    EXPECT_TRUE(window.startDate().has_value());
    EXPECT_FALSE(window.endDate().has_value());
}

TEST_P(RuleDisplayTexts, TimeTextsShowTheFirstWindowInUtc)
{
    struct Case {
        const char* time;
        const char* text;
    };
    for (const auto& [time, text] : {
             Case { "2024-05-06T21:05:00.000Z", "09:05PM" },
             Case { "2024-05-06T00:30:00.000Z", "12:30AM" },
             Case { "2024-05-06T12:00:59.999Z", "12:00PM" },
             Case { "2024-05-06T11:59:00.000Z", "11:59AM" },
             Case { "2024-05-06T09:30:00.000+02:00", "07:30AM" },
             Case { "2024-05-06T23:30:00.000-01:00", "12:30AM" },
             Case { "2024-05-06T09:30:00Z", "N/A" },
             Case { "nine", "N/A" },
         }) {
        const auto asStart = rule(SituationEnum::openApps, TimeframeEnum::duringCertainTime, 0, {},
            std::vector { window(time, "2024-05-06T17:00:00.000Z") });
        EXPECT_EQ(asStart.startTimeText(), text) << time;
        EXPECT_EQ(asStart.endTimeText(), "05:00PM") << time;
        const auto asEnd = rule(SituationEnum::openApps, TimeframeEnum::duringCertainTime, 0, {},
            std::vector { window("2024-05-06T08:00:00.000Z", time) });
        EXPECT_EQ(asEnd.endTimeText(), text) << time;
        EXPECT_EQ(asEnd.startTimeText(), "08:00AM") << time;
    }

    for (const auto& noWindow : { rule(SituationEnum::openApps, TimeframeEnum::duringCertainTime),
             rule(SituationEnum::openApps, TimeframeEnum::duringCertainTime, 0, {},
                 std::vector<TriggerTimeInterval> {}) }) {
        EXPECT_EQ(noWindow.startTimeText(), "N/A");
        EXPECT_EQ(noWindow.endTimeText(), "N/A");
    }
}

TEST_P(RuleDisplayTexts, DurationTexts)
{
    struct Case {
        std::int64_t minutes;
        const char* text;
    };
    for (const auto& [minutes, text] : {
             Case { 1, "1 minute" },
             Case { 2, "2 minutes" },
             Case { 45, "45 minutes" },
             Case { 90, "90 minutes" },
             Case { 60, "1 hour" },
             Case { 120, "2 hours" },
             Case { 0, "0 hours" },
             Case { 1500, "25 hours" },
             Case { -1, "-1 minutes" },
             Case { -60, "-1 hours" },
         }) {
        EXPECT_EQ(TriggerBlockModel::durationText(minutes), text) << minutes;
    }
}

TEST_P(RuleDisplayTexts, SummaryTexts)
{
    using S = SituationEnum;
    using T = TimeframeEnum;
    const std::vector nineToFive { window("2024-05-06T09:00:00.000Z", "2024-05-06T17:00:00.000Z"),
        window("2024-05-06T01:00:00.000Z", "2024-05-06T02:00:00.000Z") };
    struct Case {
        TriggerBlockModel rule;
        const char* summary;
    };
    const std::vector<Case> cases {
        { rule(S::openApps, T::anytime, 30, 3, nineToFive), "All day" },
        { rule(S::openApps, T::duringCertainTime, 0, {}, nineToFive), "Between 09:00AM to 05:00PM" },
        { rule(S::openApps, T::duringCertainTime), "Between N/A to N/A" },
        { rule(S::openApps, T::duringCertainTime, 0, {}, std::vector<TriggerTimeInterval> {}), "Between N/A to N/A" },
        { rule(S::inAppsTooLong, T::anytime, 0), "After 0 hours a day" },
        { rule(S::inAppsTooLong, T::anytime, 60), "After 1 hour a day" },
        { rule(S::inAppsTooLong, T::anytime, 45, 9, nineToFive), "After 45 minutes a day" },
        { rule(S::inAppsTooLong, T::duringCertainTime, 90, {}, nineToFive), "After 90 minutes (09:00AM - 05:00PM)" },
        { rule(S::inAppsTooLong, T::duringCertainTime, 120), "After 2 hours (N/A - N/A)" },
        { rule(S::openAppTooManyTimes, T::anytime, 0, 1), "After 1 time a day" },
        { rule(S::openAppTooManyTimes, T::anytime, 0, 2), "After 2 times a day" },
        { rule(S::openAppTooManyTimes, T::anytime, 0, 0), "After 0 time a day" },
        { rule(S::openAppTooManyTimes, T::duringCertainTime, 0, 3, nineToFive), "After 3 times (09:00AM - 05:00PM)" },
        { rule(S::openAppTooManyTimes, T::duringCertainTime, 0, 1,
              std::vector { window("x", "2024-05-06T17:00:00.000Z") }),
            "After 1 time (N/A - 05:00PM)" },
        { rule(S::openAppTooManyTimes, T::anytime, 60, {}, nineToFive), "" },
        { rule(S::openAppTooManyTimes, T::duringCertainTime, 60, {}, nineToFive), "" },
    };
    for (const auto& [rule, summary] : cases) {
        EXPECT_EQ(rule.summaryText(), summary)
            << enumText(rule.situation) << " " << enumText(rule.timeframe) << " howLong " << rule.howLong;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zones, RuleDisplayTexts, ::testing::Values("UTC", "Asia/Kolkata", "America/St_Johns"), [](const auto& info) {
        std::string name = info.param;
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        return name;
    });

} // namespace
} // namespace qst
