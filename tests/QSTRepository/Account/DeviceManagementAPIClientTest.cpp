#include "QSTRepository/Account/DeviceManagementAPIClient.h"
#include "QSTShared/SharedStrings.h"

#include "AccountTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

const Recipient kRecipient { "pat@example.org", "Pat Lee", "+1 555", "p-1" };
const std::string kApprovalKeys = R"("reason":"please","recipient":{"email":"pat@example.org","fullName":"Pat Lee",)"
                                  R"("phone":"+1 555","id":"p-1"},"confirmationText":")"
    + std::string(SharedStrings::solemnAffirmation) + "\"";

SafeWallApprovalRequest approval()
{
    return SafeWallApprovalRequest("please", kRecipient, "something else");
}

// An intervention whose own template says something other than what attaching sends.
InterventionModel intervention()
{
    InterventionModel model;
    model.id = "iv-1";
    model.dataTemplate.restrictTime = false;
    model.dataTemplate.blankScreen = false;
    model.dataTemplate.inspireQuote = true;
    return model;
}

std::string interventionJson(const std::string& id)
{
    return R"({"_id":")" + id
        + R"(","dataTemplate":{"_id":"t","restrictTime":true,"blankScreen":true,"inspireQuote":false,)"
          R"("openAppOrWebsite":false,"showPicture":false,"callOrMessage":false},"description":"d",)"
          R"("createdAt":"c","updatedAt":"u","type":"default"})";
}

class DeviceManagementAPIClientTest : public test::AccountClientTest {
protected:
    void SetUp() override
    {
        AccountClientTest::SetUp();
        fake.respondToOthers({ 200, "" });
        fake.respond("GET", "/trigger-blocker/configs", { 200, R"({"user":"u-1","safeWall":null})" });
        fake.respond("GET", "/intervention",
            { 200,
                R"({"custom":[)" + interventionJson("c-1") + R"(],"default":[)" + interventionJson("d-1") + ","
                    + interventionJson("d-2") + "]}" });
    }

    DeviceManagementAPIClient client { network };
};

TEST_F(DeviceManagementAPIClientTest, EachOperationSendsItsRequest)
{
    using C = DeviceManagementAPIClient;
    const std::vector<Call<C>> calls {
        { "fetchTriggerBlockerConfig", [](C& c) -> QCoro::Task<void> { co_await c.fetchTriggerBlockerConfig(); }, "GET",
            "/trigger-blocker/configs", true, false, std::nullopt },
        { "deactivateBlocking", [](C& c) -> QCoro::Task<void> { co_await c.deactivateBlocking(std::nullopt); }, "PATCH",
            "/trigger-blocker/deactivate/blocking", true, true, std::nullopt },
        { "deactivateBlocking approved", [](C& c) -> QCoro::Task<void> { co_await c.deactivateBlocking(approval()); },
            "PATCH", "/trigger-blocker/deactivate/blocking", true, true, "{" + kApprovalKeys + "}" },
        { "deactivateMonitoring", [](C& c) -> QCoro::Task<void> { co_await c.deactivateMonitoring(std::nullopt); },
            "PATCH", "/trigger-blocker/deactivate/monitoring", true, true, std::nullopt },
        { "deactivateMonitoring approved",
            [](C& c) -> QCoro::Task<void> { co_await c.deactivateMonitoring(approval()); }, "PATCH",
            "/trigger-blocker/deactivate/monitoring", true, true, "{" + kApprovalKeys + "}" },
        { "updateDefaultTrigger",
            [](C& c) -> QCoro::Task<void> { co_await c.updateDefaultTrigger(false, "t-1", std::nullopt); }, "PATCH",
            "/trigger-blocker/default/trigger/t-1", true, true, R"({"blocking":false})" },
        { "updateDefaultTrigger approved",
            [](C& c) -> QCoro::Task<void> { co_await c.updateDefaultTrigger(true, "t-1", approval()); }, "PATCH",
            "/trigger-blocker/default/trigger/t-1", true, true, "{" + kApprovalKeys + R"(,"blocking":true})" },
        { "updateDefaultTriggerWords",
            [](C& c) -> QCoro::Task<void> { co_await c.updateDefaultTriggerWords(true, std::nullopt); }, "PATCH",
            "/trigger-blocker/default/trigger/words", true, true, R"({"monitoring":true})" },
        { "updateDefaultTriggerWords approved",
            [](C& c) -> QCoro::Task<void> { co_await c.updateDefaultTriggerWords(false, approval()); }, "PATCH",
            "/trigger-blocker/default/trigger/words", true, true, "{" + kApprovalKeys + R"(,"monitoring":false})" },
        { "attachDefaultIntervention",
            [](C& c) -> QCoro::Task<void> { co_await c.attachDefaultIntervention("adult sites", intervention()); },
            "PATCH", "/trigger-blocker/default/adult%20sites", true, true,
            R"({"intervention":"iv-1","templateResources":{"restrictTime":50000,"blankScreen":true,"inspireQuote":false}})" },
        { "fetchInterventions", [](C& c) -> QCoro::Task<void> { co_await c.fetchInterventions(); }, "GET",
            "/intervention", true, true, std::nullopt },
    };
    expectRequests(client, calls);
    expectServiceErrors(client, calls);
}

TEST_F(DeviceManagementAPIClientTest, AnswersAreDecoded)
{
    EXPECT_EQ(test::await(client.fetchTriggerBlockerConfig()).user, "u-1");

    const auto interventions = test::await(client.fetchInterventions());
    ASSERT_EQ(interventions.size(), 2u);
    EXPECT_EQ(interventions[0].id, "d-1");
    EXPECT_EQ(interventions[1].id, "d-2");

    fake.respond("GET", "/intervention", { 200, R"({"custom":[)" + interventionJson("c-1") + R"(],"default":[]})" });
    EXPECT_TRUE(test::await(client.fetchInterventions()).empty());
    fake.respond("GET", "/intervention", { 200, R"({"default":[]})" });
    EXPECT_THROW(test::await(client.fetchInterventions()), JsonDecodeError);
    fake.respond("GET", "/trigger-blocker/configs", { 200, "[]" });
    EXPECT_THROW(test::await(client.fetchTriggerBlockerConfig()), JsonDecodeError);
}

TEST_F(DeviceManagementAPIClientTest, ValuesInPathsCannotChangeTheEndpoint)
{
    test::await(client.updateDefaultTrigger(true, "../configs", std::nullopt));
    EXPECT_EQ(fake.lastRequest().path, "/trigger-blocker/default/trigger/..%2Fconfigs");

    using C = DeviceManagementAPIClient;
    const std::vector<Call<C>> refused {
        { "trigger without id",
            [](C& c) -> QCoro::Task<void> { co_await c.updateDefaultTrigger(true, "", std::nullopt); } },
        { "blocker named ..",
            [](C& c) -> QCoro::Task<void> { co_await c.attachDefaultIntervention("..", intervention()); } },
    };
    expectBadURLWithoutRequest(client, refused);
}

TEST_F(DeviceManagementAPIClientTest, FixedAddressesKeepTheirFirstEnvironment)
{
    test::await(client.fetchTriggerBlockerConfig());
    test::await(client.fetchInterventions());

    test::FakeService other;
    other.respondToOthers({ 200, "" });
    qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(other.baseUrl()));
    fake.clearRequests();
    test::await(client.fetchTriggerBlockerConfig());
    test::await(client.fetchInterventions());
    EXPECT_EQ(fake.requestCount(), 2u);

    test::await(client.deactivateBlocking(std::nullopt));
    test::await(client.deactivateMonitoring(std::nullopt));
    test::await(client.updateDefaultTrigger(true, "t", std::nullopt));
    test::await(client.updateDefaultTriggerWords(true, std::nullopt));
    test::await(client.attachDefaultIntervention("n", intervention()));
    EXPECT_EQ(other.requestCount(), 5u);
    EXPECT_EQ(fake.requestCount(), 2u);
}

} // namespace
} // namespace qst
