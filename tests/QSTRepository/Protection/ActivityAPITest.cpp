#include "ServiceTestSupport.h"

#include "QSTRepository/Protection/ActivityRepository.h"
#include "QSTShared/ManualClock.h"

#include <gtest/gtest.h>

#include <functional>

namespace qst {
namespace {

using test::ExpectedRequest;

const Clock::TimePoint kNow { std::chrono::milliseconds(1'700'000'000'123) };

class ActivityAPITest : public test::ServiceTest {
protected:
    ManualClock clock { kNow };
    ActivityRepository repository { client, clock };
};

std::string statistic(const std::string& info)
{
    return R"({"models":[{"resourceId":"rule-1","date":1700000000123,"info":)" + info + "}]}";
}

TEST_F(ActivityAPITest, EachReportPostsItsBodyWithTokenAndDeviceId)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> send;
        std::string path;
        std::string body;
    };
    const Case cases[] = {
        { "log in", [&] { return repository.sendServiceStatusEvent(EventModel::logIn(clock)); },
            "/activity/changeServiceStatus/new",
            R"({"application":"QUELLSTAY","type":1000000002,"time":"1700000000.123","description":"log in",)"
            R"("address":""})" },
        { "log out", [&] { return repository.sendServiceStatusEvent(EventModel::logOut(clock)); },
            "/activity/changeServiceStatus/new",
            R"({"application":"QUELLSTAY","type":1000000003,"time":"1700000000.123","description":"log out",)"
            R"("address":""})" },
        { "opened", [&] { return repository.sendOpenAppsStatistic("rule-1"); }, "/v1/trigger-statistics/OpenApps",
            statistic(R"({"triggeredCount":1})") },
        { "too many times", [&] { return repository.sendOpenAppTooManyTimesStatistic("rule-1", 5); },
            "/v1/trigger-statistics/OpenAppTooManyTimes", statistic(R"({"triggeredCount":5})") },
        { "too long", [&] { return repository.sendInAppsTooLongStatistic("rule-1", 90'000); },
            "/v1/trigger-statistics/InAppsTooLong", statistic(R"({"triggeredCount":1,"intervalMs":90000})") },
        { "custom word: third argument is the address, fourth the description",
            [&] { return repository.sendBadWordsStatistic("rule-1", "Safari", "example.com", "bad word", true); },
            "/v1/trigger-statistics/CustomBadWords",
            statistic(
                R"({"triggeredCount":1,"application":"Safari","description":"bad word","address":"example.com"})") },
        { "a statistic given the moment of its detection is dated with it",
            [&] { return repository.sendOpenAppsStatistic("rule-1", 1'600'000'000'456); },
            "/v1/trigger-statistics/OpenApps",
            R"({"models":[{"resourceId":"rule-1","date":1600000000456,"info":{"triggeredCount":1}}]})" },
        { "global word with empty texts keeps every key",
            [&] { return repository.sendBadWordsStatistic("rule-1", "", "", "", false); },
            "/v1/trigger-statistics/GlobalBadWords",
            statistic(R"({"triggeredCount":1,"application":"","description":"","address":""})") },
    };
    for (const auto& c : cases) {
        // Whatever the answer holds (here not JSON at all), a 2xx ends the call successfully.
        service.respond("POST", c.path, { 200, "not json" });
        test::await(c.send());
        expectOnly(ExpectedRequest { "POST", c.path, true, c.body }, c.name);
    }
}

TEST_F(ActivityAPITest, AServiceErrorReachesTheCallerUnchanged)
{
    service.respond("POST", "/v1/trigger-statistics/OpenApps", errorAnswer(422, "Invalid resource"));
    try {
        test::await(repository.sendOpenAppsStatistic("rule-1"));
        FAIL() << "no error";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.kind(), SessionError::Kind::serverError);
        EXPECT_EQ(error.message(), "Invalid resource");
        EXPECT_EQ(error.statusCode(), 422);
    }
}

TEST(EventModel, TimeIsTheShortestPlainDecimalOfSeconds)
{
    EXPECT_EQ(EventModel::secondsText(1700000000.0), "1700000000.0");
    EXPECT_EQ(EventModel::secondsText(1700000000.5), "1700000000.5");
    EXPECT_EQ(EventModel::secondsText(0.1), "0.1");
    EXPECT_EQ(EventModel::secondsText(1e21), "1000000000000000000000.0"); // never exponent notation

    const ManualClock whole { Clock::TimePoint { std::chrono::seconds(1'700'000'000) } };
    EXPECT_EQ(EventModel::logIn(whole).time, "1700000000.0");
}

TEST(EventModel, DecodingNeedsAllFiveKeys)
{
    const auto event = decodeJson<EventModel>(
        test::parsed(R"({"application":"A","type":7,"time":"1.5","description":"d","address":"x"})"));
    EXPECT_EQ(event.type, 7);
    EXPECT_EQ(event.time, "1.5");
    EXPECT_THROW(decodeJson<EventModel>(test::parsed(R"({"application":"A","type":7,"time":"1.5","description":"d"})")),
        JsonDecodeError);
}

} // namespace
} // namespace qst
