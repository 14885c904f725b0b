#include "ServiceTestSupport.h"

#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Protection/SafeWallAPIClient.h"
#include "QSTRepository/Protection/SafeWallRepository.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <functional>

namespace qst {
namespace {

using test::approvalMembers;
using test::ExpectedRequest;
using UnlockRule = SafeWallConfig::UnlockRule;

const std::string kConfigs = "/trigger-blocker/configs";
const std::string kDocument = R"({"user":"u-1","defaultBlockers":{},
    "safeWall":{"_id":"sw-1","unlockRule":"partnerApprove","primaryPartner":"p-1","waitTime":180}})";

class SafeWallAPITest : public test::ServiceTest {
protected:
    QTemporaryDir dir;
    PreferencesRepository preferences { dir.filePath("prefs.ini") };
    SafeWallRepository repository { client, preferences };
    SafeWallAPIClient api { client };
};

TEST_F(SafeWallAPITest, ChangesSendTheirBodiesWithBothHeaders)
{
    const auto approval = test::approvalWithOwnText();
    const std::string withRequest = "{" + approvalMembers(test::affirmation());
    struct Case {
        std::string name;
        std::function<QCoro::Task<void>()> call;
        ExpectedRequest expected;
    };
    const Case cases[] = {
        { "create, wait time",
            [&] { return repository.createSafeWallConfig(UnlockRule::timePassed, 180, std::nullopt); },
            { "POST", kConfigs, true, R"({"safeWall":{"unlockRule":"timePassed","waitTime":180}})" } },
        { "create, partner without wait time: 0 is sent",
            [&] { return repository.createSafeWallConfig(UnlockRule::partnerApprove, std::nullopt, std::nullopt); },
            { "POST", kConfigs, true, R"({"safeWall":{"unlockRule":"partnerApprove","waitTime":0}})" } },
        { "update with approval: the affirmation, not the request's text",
            [&] { return repository.updateSafeWallConfig(UnlockRule::partnerApprove, std::nullopt, approval); },
            { "PATCH", kConfigs, true, withRequest + R"("safeWall":{"unlockRule":"partnerApprove","waitTime":0}})" } },
        { "create with approval",
            [&] { return repository.createSafeWallConfig(UnlockRule::selfAccountable, 60, approval); },
            { "POST", kConfigs, true, withRequest + R"("safeWall":{"unlockRule":"selfAccountable","waitTime":60}})" } },
        { "change the primary partner: no body", [&] { return repository.updatePrimaryPartner("abc"); },
            { "PATCH", "/trigger-blocker/primaryPartner/abc", true, std::nullopt } },
        { "add the primary partner", [&] { return api.addPrimaryPartner("abc"); },
            { "POST", "/trigger-blocker/primaryPartner/abc", true, std::nullopt } },
        { "a partner id stays one path segment", [&] { return api.updatePrimaryPartner("../users?x=1"); },
            { "PATCH", "/trigger-blocker/primaryPartner/..%2Fusers%3Fx%3D1", true, std::nullopt } },
    };
    for (const auto& c : cases) {
        // The answer is ignored whatever it holds.
        service.respond(c.expected.method, c.expected.path, { 200, "[not json" });
        test::await(c.call());
        expectOnly(c.expected, c.name);
    }
    EXPECT_FALSE(repository.cachedSafeWallConfig().has_value()) << "changes do not write the cache";
}

TEST_F(SafeWallAPITest, FetchReturnsAndCachesTheConfigurationAlone)
{
    EXPECT_FALSE(repository.cachedSafeWallConfig().has_value());
    service.respond("GET", kConfigs, { 200, kDocument });

    const auto config = test::await(repository.fetchSafeWallConfig());
    expectOnly({ "GET", kConfigs, true, std::nullopt }, "fetch");
    const SafeWallConfig expected(std::string("sw-1"), UnlockRule::partnerApprove, 180, std::string("p-1"));
    EXPECT_EQ(config, expected);
    EXPECT_EQ(repository.cachedSafeWallConfig(), expected);
    EXPECT_EQ(nlohmann::json::parse(preferences.data(PreferenceKey::safeWallConfiguration).value().toStdString()),
        nlohmann::json::parse(R"({"_id":"sw-1","unlockRule":"partnerApprove","primaryPartner":"p-1","waitTime":180})"));

    // The cache survives a restart of the store and goes with the log-out's removeAll.
    PreferencesRepository reopened(dir.filePath("prefs.ini"));
    SafeWallRepository later(client, reopened);
    EXPECT_EQ(later.cachedSafeWallConfig(), expected);
    reopened.removeAll();
    EXPECT_FALSE(later.cachedSafeWallConfig().has_value());
}

TEST_F(SafeWallAPITest, PrimaryPartnerIdComesFromTheFetchWhichStillWritesTheCache)
{
    service.respond("GET", kConfigs, { 200, R"({"safeWall":{"unlockRule":"timePassed"}})" });
    EXPECT_EQ(test::await(repository.fetchPrimaryPartnerId()), std::nullopt);
    EXPECT_EQ(repository.cachedSafeWallConfig(),
        SafeWallConfig(std::nullopt, UnlockRule::timePassed, std::nullopt, std::nullopt));

    service.respond("GET", kConfigs, { 200, kDocument });
    EXPECT_EQ(test::await(repository.fetchPrimaryPartnerId()), "p-1");
}

TEST_F(SafeWallAPITest, AFailedFetchReportsTheErrorAndKeepsTheCache)
{
    const SafeWallConfig earlier(std::string("old"), UnlockRule::timePassed, 60, std::nullopt);
    repository.cacheSafeWallConfig(earlier);

    service.respond("GET", kConfigs, errorAnswer(500, "Broken"));
    EXPECT_THROW(test::await(repository.fetchSafeWallConfig()), SessionError);
    service.respond("GET", kConfigs, { 200, R"({"user":"u-1"})" });
    EXPECT_THROW(test::await(repository.fetchSafeWallConfig()), JsonDecodeError);
    service.respond("GET", kConfigs, { 200, R"({"safeWall":{"unlockRule":"TimePassed"}})" });
    EXPECT_THROW(test::await(repository.fetchPrimaryPartnerId()), JsonDecodeError);

    EXPECT_EQ(repository.cachedSafeWallConfig(), earlier);
}

TEST_F(SafeWallAPITest, UnreadableCacheReadsAsNone)
{
    preferences.setData(
        PreferenceKey::safeWallConfiguration, QByteArray(R"({"safeWall":{"unlockRule":"timePassed"}})"));
    EXPECT_FALSE(repository.cachedSafeWallConfig().has_value());
    preferences.setData(PreferenceKey::safeWallConfiguration, QByteArray("{broken"));
    EXPECT_FALSE(repository.cachedSafeWallConfig().has_value());
}

TEST_F(SafeWallAPITest, AnEmptyPartnerIdFailsBeforeSending)
{
    EXPECT_THROW(test::await(repository.updatePrimaryPartner("")), URLError);
    EXPECT_THROW(test::await(api.addPrimaryPartner("..")), URLError);
    EXPECT_EQ(service.requestCount(), 0u);
}

} // namespace
} // namespace qst
