#include "QSTRepository/Account/JournalAPIClient.h"
#include "QSTRepository/Account/JournalRepository.h"
#include "QSTShared/Date.h"
#include "QSTShared/ManualClock.h"

#include "AccountTestSupport.h"
#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace qst {
namespace {

using namespace std::chrono_literals;
using test::parsed;
using test::ScopedTimeZone;

// 2024-03-05 10:20:30.123 UTC.
const Clock::TimePoint kMoment = fromMilliseconds(1709634030123);

// Made outside the coroutines: g++ 12 cannot build initializer lists inside them.
JournalEntryModel datedEntry()
{
    return JournalEntryModel { std::nullopt, kMoment, std::nullopt, std::nullopt, std::nullopt };
}

IncidentEntryModel fullIncident()
{
    return IncidentEntryModel { std::nullopt, kMoment, std::vector<std::string> { "x" }, true, "r" };
}

TEST(JournalRecords, DatesKeepTheServiceMoment)
{
    const auto entry = decodeJson<JournalEntryModel>(
        parsed(R"({"_id":"j-1","date":"2024-03-05T10:20:30.123Z","howWasToday":["good"],"journal":"text"})"));
    EXPECT_EQ(entry.date, kMoment);
    EXPECT_EQ(entry.howWasToday, std::vector<std::string> { "good" });
    EXPECT_FALSE(entry.howChallenging.has_value());

    // Missing, null or unreadable dates leave the entry without a date; the current time never
    // stands in for it.
    for (const char* date : { "null", R"("2024-03-05T10:20:30Z")", R"("today")", R"("")" }) {
        const auto undated = decodeJson<JournalEntryModel>(parsed(std::string(R"({"date":)") + date + "}"));
        EXPECT_FALSE(undated.date.has_value()) << date;
    }
    EXPECT_FALSE(decodeJson<IncidentEntryModel>(parsed("{}")).time.has_value());

    EXPECT_EQ(test::decodeError<JournalEntryModel>(parsed(R"({"date":1709634030})"))->path(), "date");
    EXPECT_EQ(test::decodeError<IncidentEntryModel>(parsed(R"({"time":true})"))->path(), "time");
    EXPECT_EQ(test::decodeError<IncidentEntryModel>(parsed(R"({"registrationForAPartner":"no"})"))->path(),
        "registrationForAPartner");

    const auto incident = decodeJson<IncidentEntryModel>(
        parsed(R"({"time":"2024-03-05T10:20:30.123Z","triggers":["boredom"],"registrationForAPartner":false})"));
    EXPECT_EQ(incident.time, kMoment);
    EXPECT_EQ(incident.registrationForAPartner, false);
}

TEST(JournalRecords, Writing)
{
    EXPECT_EQ(test::encoded(JournalEntryModel { std::nullopt, kMoment, std::nullopt, std::nullopt, std::nullopt }),
        R"({"date":"2024-03-05T10:20:30.123Z"})");
    EXPECT_EQ(test::encoded(JournalEntryModel { "j", kMoment, std::vector<std::string> { "ok" }, "hard", "t" }),
        R"({"_id":"j","date":"2024-03-05T10:20:30.123Z","howWasToday":["ok"],"howChallenging":"hard","journal":"t"})");
    EXPECT_EQ(test::encoded(IncidentEntryModel { std::nullopt, kMoment, std::nullopt, false, std::nullopt }),
        R"({"time":"2024-03-05T10:20:30.123Z","registrationForAPartner":false})");
    EXPECT_EQ(test::encoded(IncidentEntryModel { std::nullopt, kMoment, std::nullopt, std::nullopt, std::nullopt }),
        R"({"time":"2024-03-05T10:20:30.123Z"})");
}

class JournalClientTest : public test::AccountClientTest {
protected:
    void SetUp() override
    {
        AccountClientTest::SetUp();
        fake.respondToOthers({ 200, "whatever" });
        fake.respond(
            "POST", "/journal-entity/edit", { 200, R"({"_id":"j-1","date":"2024-03-05T10:20:30.123Z","journal":""})" });
        fake.respond(
            "GET", "/journal-entity", { 200, R"([{"_id":"a","date":"2024-03-05T10:20:30.123Z"},{"_id":"b"}])" });
        fake.respond("GET", "/incident-entity", { 200, R"([{"_id":"i","time":"2024-03-05T10:20:30.123Z"}])" });
    }

    JournalAPIClient client { network };
};

TEST_F(JournalClientTest, EachOperationSendsItsRequest)
{
    using C = JournalAPIClient;
    const std::vector<Call<C>> calls {
        { "createJournalEntry", [](C& c) -> QCoro::Task<void> { co_await c.createJournalEntry(datedEntry()); }, "POST",
            "/journal-entity", true, true, R"({"date":"2024-03-05T10:20:30.123Z"})" },
        { "createIncidentEntry", [](C& c) -> QCoro::Task<void> { co_await c.createIncidentEntry(fullIncident()); },
            "POST", "/incident-entity", true, true,
            R"({"time":"2024-03-05T10:20:30.123Z","triggers":["x"],"registrationForAPartner":true,"reflection":"r"})" },
        { "editJournalEntry", [](C& c) -> QCoro::Task<void> { co_await c.editJournalEntry("j-1", ""); }, "POST",
            "/journal-entity/edit", true, true, R"({"_id":"j-1","journal":""})" },
        { "fetchJournalEntries", [](C& c) -> QCoro::Task<void> { co_await c.fetchJournalEntries(); }, "GET",
            "/journal-entity", true, true, std::nullopt },
        { "fetchIncidentEntries", [](C& c) -> QCoro::Task<void> { co_await c.fetchIncidentEntries(); }, "GET",
            "/incident-entity", true, true, std::nullopt },
    };
    expectRequests(client, calls);
    expectServiceErrors(client, calls);
}

TEST_F(JournalClientTest, AnswersAreDecodedWithTheServiceDates)
{
    const auto edited = test::await(client.editJournalEntry("j-1", ""));
    EXPECT_EQ(edited.id, "j-1");
    EXPECT_EQ(edited.date, kMoment);

    const auto entries = test::await(client.fetchJournalEntries());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].date, kMoment);
    EXPECT_FALSE(entries[1].date.has_value());
    EXPECT_EQ(test::await(client.fetchIncidentEntries()).at(0).time, kMoment);

    fake.respond("GET", "/journal-entity", { 200, R"([{"_id":"a"},{"date":5}])" });
    EXPECT_THROW(test::await(client.fetchJournalEntries()), JsonDecodeError);
}

TEST_F(JournalClientTest, TodayJournalEntry)
{
    ManualClock clock(kMoment);
    JournalRepository repository(network, clock);

    const struct {
        const char* name;
        int status;
        std::string body;
        bool today;
    } table[] = {
        { "yesterday and today", 200, R"([{"date":"2024-03-04T10:00:00.000Z"},{"date":"2024-03-05T01:00:00.000Z"}])",
            true },
        { "only yesterday", 200, R"([{"date":"2024-03-04T10:00:00.000Z"}])", false },
        { "empty list", 200, "[]", false },
        { "undated entries are not today's", 200, R"([{"_id":"a"},{"date":null},{"date":"2024-03-05"}])", false },
        { "service error", 500, R"({"message":"down"})", false },
        { "unreadable list", 200, R"([{"date":5}])", false },
    };
    ScopedTimeZone utc("UTC");
    for (const auto& row : table) {
        fake.respond("GET", "/journal-entity", { row.status, row.body });
        EXPECT_EQ(test::await(repository.todayJournalEntry()), row.today) << row.name;
    }

    // 23:30 UTC on the current UTC day: the same day as now (10:20 UTC) in London; in Tokyo the
    // entry falls on the next day while now is still the 5th.
    clock.set(kMoment);
    fake.respond("GET", "/journal-entity", { 200, R"([{"date":"2024-03-05T23:30:00.000Z"}])" });
    {
        ScopedTimeZone london("Europe/London");
        EXPECT_TRUE(test::await(repository.todayJournalEntry()));
    }
    {
        ScopedTimeZone tokyo("Asia/Tokyo");
        EXPECT_FALSE(test::await(repository.todayJournalEntry()));
    }
}

TEST_F(JournalClientTest, RepositoryForwardsToItsClient)
{
    JournalRepository repository(network);
    test::await(repository.createJournalEntry(JournalEntryModel { "j", kMoment, {}, {}, "t" }));
    EXPECT_EQ(fake.lastRequest().path, "/journal-entity");
    EXPECT_EQ(test::await(repository.editJournalEntry("j-1", "")).id, "j-1");
    EXPECT_EQ(test::await(repository.fetchJournalEntries()).size(), 2u);
    EXPECT_EQ(test::await(repository.fetchIncidentEntries()).size(), 1u);
    test::await(repository.createIncidentEntry(IncidentEntryModel {}));
    EXPECT_EQ(fake.lastRequest().body, "{}");

    fake.respond("GET", "/incident-entity", { 503, "" });
    EXPECT_THROW(test::await(repository.fetchIncidentEntries()), SessionError);
}

} // namespace
} // namespace qst
