#include "Quellstay/Stores/SafeWallConfigStore.h"

#include "StoresTestSupport.h"

#include "QSTRepository/Account/PreferenceKey.h"
#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Account/UserRepository.h"
#include "QSTRepository/Protection/SafeWallRepository.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

const std::string kSafeWallConfigs = "/trigger-blocker/configs";
const std::string kPartners = "/partner-notification";

std::string configAnswer(const std::string& primaryPartner)
{
    return R"({"safeWall":{"_id":"sw-1","unlockRule":"partnerApprove","primaryPartner":")" + primaryPartner
        + R"(","waitTime":180}})";
}

std::string partner(const std::string& id, const std::string& name)
{
    return R"({"user":"u-1","partner":{"_id":")" + id + R"(","email":"e@example.com","fullName":")" + name
        + R"("},"notificationsSetings":{"sms":"on"}})";
}

class SafeWallConfigStoreTest : public test::StoreServiceTest {
protected:
    QTemporaryDir folder;
    PreferencesRepository preferences { folder.filePath(QStringLiteral("preferences.ini")) };
    UserRepository userRepository { client, preferences };
    SafeWallRepository safeWallRepository { client, preferences };
    SafeWallConfigStore store { userRepository, safeWallRepository };

    std::vector<std::string> partnerNames() const
    {
        std::vector<std::string> names;
        for (const auto& item : store.apList()) {
            names.push_back(item.partner.fullName);
        }
        return names;
    }
};

TEST_F(SafeWallConfigStoreTest, FetchReplacesConfigurationAndPartners)
{
    service.respond("GET", kSafeWallConfigs, { 200, configAnswer("p-2") });
    service.respond("GET", kPartners, { 200, "[" + partner("p-1", "Ann") + "," + partner("p-2", "Bo") + "]" });
    QSignalSpy loading(&store, &SafeWallConfigStore::isLoadingChanged);
    QSignalSpy configChanges(&store, &SafeWallConfigStore::safeWallConfigChanged);
    QSignalSpy partnerChanges(&store, &SafeWallConfigStore::apListChanged);

    test::await(store.fetchConfig());

    EXPECT_EQ(requestLines(), (std::vector<std::string> { "GET " + kSafeWallConfigs, "GET " + kPartners }));
    ASSERT_TRUE(store.safeWallConfig());
    EXPECT_EQ(store.safeWallConfig()->unlockRule, SafeWallConfig::UnlockRule::partnerApprove);
    EXPECT_EQ(store.safeWallConfig()->waitTime, 180);
    EXPECT_EQ(partnerNames(), (std::vector<std::string> { "Ann", "Bo" }));
    ASSERT_TRUE(store.primaryPartner());
    EXPECT_EQ(store.primaryPartner()->partner.fullName, "Bo");
    EXPECT_EQ(configChanges.count(), 1);
    EXPECT_EQ(partnerChanges.count(), 1);
    ASSERT_EQ(loading.count(), 2);
    EXPECT_TRUE(loading[0][0].toBool());
    EXPECT_FALSE(loading[1][0].toBool());
    EXPECT_TRUE(log.contains("debug|Fetch accountability partners started."));
    EXPECT_TRUE(log.contains("debug|Fetched 2 partners."));
    EXPECT_FALSE(logLinesStartingWith("debug|Fetched SafeWall config: {").empty());
    EXPECT_TRUE(preferences.data(PreferenceKey::safeWallConfiguration)) << "the repository caches the configuration";

    // One partner: still "partners.".
    service.respond("GET", kPartners, { 200, "[" + partner("p-1", "Ann") + "]" });
    test::await(store.fetchConfig());
    EXPECT_TRUE(log.contains("debug|Fetched 1 partners."));
    EXPECT_FALSE(store.primaryPartner()) << "p-2 is no longer a partner";
}

TEST_F(SafeWallConfigStoreTest, FailedFetchesKeepThePreviousValues)
{
    service.respond("GET", kSafeWallConfigs, { 200, configAnswer("p-1") });
    service.respond("GET", kPartners, { 200, "[" + partner("p-1", "Ann") + "]" });
    test::await(store.fetchConfig());

    // The configuration fails, the partners come.
    service.respond("GET", kSafeWallConfigs, failure(500));
    service.respond("GET", kPartners, { 200, "[" + partner("p-1", "Ann") + "," + partner("p-3", "Cy") + "]" });
    QSignalSpy configChanges(&store, &SafeWallConfigStore::safeWallConfigChanged);
    EXPECT_NO_THROW(test::await(store.fetchConfig()));
    EXPECT_EQ(configChanges.count(), 0);
    ASSERT_TRUE(store.safeWallConfig());
    EXPECT_EQ(store.safeWallConfig()->primaryPartner(), "p-1");
    EXPECT_EQ(partnerNames(), (std::vector<std::string> { "Ann", "Cy" }));
    EXPECT_TRUE(
        log.contains("error|Fetching SafeWall config failed with error: Oops something happened(status code: 500)"));
    EXPECT_FALSE(store.isLoading());

    // The partners fail (an answer that does not decode).
    service.respond("GET", kSafeWallConfigs, { 200, configAnswer("p-3") });
    service.respond("GET", kPartners, { 200, R"([{"user":"u-1"}])" });
    QSignalSpy partnerChanges(&store, &SafeWallConfigStore::apListChanged);
    EXPECT_NO_THROW(test::await(store.fetchConfig()));
    EXPECT_EQ(partnerChanges.count(), 0);
    EXPECT_EQ(partnerNames(), (std::vector<std::string> { "Ann", "Cy" }));
    EXPECT_EQ(store.primaryPartner()->partner.fullName, "Cy");
    EXPECT_FALSE(logLinesStartingWith("error|Fetching accountability partners failed with error: ").empty());
    EXPECT_FALSE(store.isLoading());
}

TEST_F(SafeWallConfigStoreTest, ARefusedSessionIsNotAskedForThePartners)
{
    service.respond("GET", kSafeWallConfigs, { 200, configAnswer("p-1") });
    service.respond("GET", kPartners, { 200, "[" + partner("p-1", "Ann") + "]" });
    test::await(store.fetchConfig());
    service.clearRequests();

    // The service refuses the session: a partners' answer would end that refusal, as if the
    // service had taken the session again.
    service.respond("GET", kSafeWallConfigs, { 401, R"({"statusCode":401,"message":"Unauthorized"})" });
    test::await(store.fetchConfig());
    EXPECT_EQ(requestLines(), std::vector<std::string> { "GET " + kSafeWallConfigs });
    EXPECT_EQ(partnerNames(), std::vector<std::string> { "Ann" });
    EXPECT_EQ(store.primaryPartner()->partner.fullName, "Ann");
    EXPECT_FALSE(store.isLoading());

    // Any other failure of the configuration still leaves the partners to be asked for.
    service.respond("GET", kSafeWallConfigs, { 403, R"({"statusCode":403,"message":"Forbidden"})" });
    test::await(store.fetchConfig());
    EXPECT_EQ(requestLines().back(), "GET " + kPartners);
}

TEST_F(SafeWallConfigStoreTest, PrimaryPartnerIsTheFirstPartnerWithTheConfiguredId)
{
    const auto partners = decodeJson<std::vector<AccountabilityPartnerNotification>>(
        parseJson("[" + partner("p-1", "Ann") + "," + partner("p-2", "Bo") + "," + partner("p-2", "Bo again") + "]"));
    store.setApList(partners);

    EXPECT_FALSE(store.primaryPartner()) << "no configuration";
    store.setSafeWallConfig(SafeWallConfig("sw", SafeWallConfig::UnlockRule::timePassed, 60, std::nullopt));
    EXPECT_FALSE(store.primaryPartner()) << "no primary partner";
    store.setSafeWallConfig(SafeWallConfig("sw", SafeWallConfig::UnlockRule::timePassed, 60, "p-9"));
    EXPECT_FALSE(store.primaryPartner()) << "not a partner";
    store.setSafeWallConfig(SafeWallConfig("sw", SafeWallConfig::UnlockRule::timePassed, 60, "p-2"));
    ASSERT_TRUE(store.primaryPartner());
    EXPECT_EQ(store.primaryPartner()->partner.fullName, "Bo") << "the first of two with that id";

    // Writes are announced even when nothing changes (log-out empties the store this way).
    QSignalSpy partnerChanges(&store, &SafeWallConfigStore::apListChanged);
    store.setApList(partners);
    EXPECT_EQ(partnerChanges.count(), 1);
}

} // namespace
} // namespace qst
