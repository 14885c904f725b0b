#include "Quellstay/SafeWall/SafeWallGuard.h"

#include "SafeWallTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qst {
namespace {

using Mode = SafeWallCoordinator::Mode;
using UnlockRule = SafeWallConfig::UnlockRule;

class SafeWallGuardTest : public test::SafeWallTest {
protected:
    std::vector<std::optional<SafeWallApprovalRequest>> calls;
    std::vector<Json> recordedRuns;
    std::vector<Mode> handed;
    SafeWallGateHandler handler = [this](Mode mode) { handed.push_back(std::move(mode)); };

    void SetUp() override
    {
        SafeWallTest::SetUp();
        catalog.add("deleteDevice", [this](Json arguments) {
            recordedRuns.push_back(std::move(arguments));
            return finished();
        });
    }

    static QCoro::Task<void> finished() { co_return; }

    SafeWallGuard::Change change(bool withRecord)
    {
        SafeWallGuard::Change result;
        result.call = [this](std::optional<SafeWallApprovalRequest> request) {
            calls.push_back(std::move(request));
            return finished();
        };
        if (withRecord) {
            result.record = SafeWallActionRecord { "deleteDevice", Json { { "deviceId", "d-1" } } };
        }
        return result;
    }
};

// The store holds no configuration (its fetch at start failed). Nothing is handed on, but no
// request goes unanswered: the store announces it and fetches the configuration, once for the
// requests that come while it fetches; a request after that fetch finds it.
TEST_F(SafeWallGuardTest, WithoutAConfigurationNothingIsHandedOnAndTheStoreFetchesIt)
{
    servePartners({});
    QSignalSpy missed(&store, &SafeWallConfigStore::configurationMissed);

    EXPECT_FALSE(SafeWallGuard::guard(store, handler, catalog, change(false)));
    EXPECT_FALSE(SafeWallGuard::guard(
        store, handler, catalog, change(false), "[deleteCustomWord] Safewall config isn't available."));
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.contains("warning|Safewall config isn't available."));
    EXPECT_TRUE(log.contains("warning|[deleteCustomWord] Safewall config isn't available."));
    EXPECT_EQ(missed.count(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return !store.isLoading(); }));
    EXPECT_EQ(requestLines(), std::vector<std::string> { "GET /partner-notification" }) << "one fetch for both";

    // The service has one now.
    safeWallRepository.config = test::waitConfig(60);
    EXPECT_FALSE(SafeWallGuard::guard(store, handler, catalog, change(false)));
    ASSERT_TRUE(test::waitUntil([&] { return store.safeWallConfig().has_value() && !store.isLoading(); }));
    EXPECT_TRUE(SafeWallGuard::guard(store, handler, catalog, change(false)));
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_EQ(missed.count(), 3);
}

TEST_F(SafeWallGuardTest, TheUnlockRuleChoosesTheMode)
{
    store.setSafeWallConfig(test::waitConfig(60));
    ASSERT_TRUE(SafeWallGuard::guard(store, handler, catalog, change(false)));
    ASSERT_TRUE(SafeWallGuard::guard(store, handler, catalog, change(true)));
    store.setSafeWallConfig(SafeWallConfig("sw-1", UnlockRule::partnerApprove, std::nullopt, "p-1"));
    ASSERT_TRUE(SafeWallGuard::guard(store, handler, catalog, change(true)));
    store.setSafeWallConfig(SafeWallConfig("sw-1", UnlockRule::selfAccountable, std::nullopt, std::nullopt));
    ASSERT_TRUE(SafeWallGuard::guard(store, handler, catalog, change(false)));
    EXPECT_TRUE(calls.empty()) << "nothing is made before the gate runs it";

    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed[0].kind(), Mode::Kind::timer);
    EXPECT_FALSE(handed[0].timerRecord()->has_value());
    EXPECT_EQ(handed[0].timerConfig()->waitTime, 60);
    test::await((*handed[0].timerAction())());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].has_value()) << "the wait road sends no approval request";

    EXPECT_EQ(handed[1].kind(), Mode::Kind::timer);
    ASSERT_TRUE(handed[1].timerRecord()->has_value());
    test::await((*handed[1].timerAction())());
    EXPECT_EQ(recordedRuns, std::vector<Json> { (Json { { "deviceId", "d-1" } }) }) << "run through the catalog";

    EXPECT_EQ(handed[2].kind(), Mode::Kind::requestApproval);
    const SafeWallApprovalRequest request("reason", Recipient { "a@example.com", "Ann", "", "p-1" });
    test::await((*handed[2].approvalAction())(request));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], request);

    EXPECT_EQ(handed[3].kind(), Mode::Kind::configureFromSettings);
}

TEST_F(SafeWallGuardTest, WithoutAHandlerTheChangeIsDropped)
{
    store.setSafeWallConfig(test::waitConfig(60));
    EXPECT_FALSE(SafeWallGuard::guard(store, SafeWallGateHandler {}, catalog, change(false)));
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace qst
