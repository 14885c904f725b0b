#include "QSTRepository/Account/UserAPIClient.h"
#include "QSTRepository/Account/UserURLs.h"
#include "QSTShared/SharedStrings.h"

#include "AccountTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

const Recipient kUserRecipient { "pat@example.org", "Pat Lee", "", "p-1" };
const std::string kRecipientJson = R"({"email":"pat@example.org","fullName":"Pat Lee","phone":"","id":"p-1"})";
const std::string kAffirmation(SharedStrings::solemnAffirmation);

// An approval request whose own confirmation text is not the affirmation sentence.
SafeWallApprovalRequest userApproval()
{
    return SafeWallApprovalRequest("I need this", kUserRecipient, "my own words");
}

class UserAPIClientTest : public test::AccountClientTest {
protected:
    void SetUp() override
    {
        AccountClientTest::SetUp();
        fake.respondToOthers({ 200, "" });
        fake.respond("PATCH", "/user/", { 200, test::userJson().dump() });
        fake.respond("GET", "/user/partners", { 200, R"([{"_id":"p-1","email":"pat@example.org","fullName":"Pat"}])" });
        fake.respond("GET", "/partner-notification",
            { 200,
                R"([{"user":"u-1","partner":{"_id":"p-1","email":"e","fullName":"Pat"},"notificationsSetings":{"sms":"on"}}])" });
        Json requests = Json::array();
        requests.push_back(test::restrictRequestJson());
        fake.respond("GET", "/requests", { 200, requests.dump() });
        fake.respond("POST", "/accountability-partner/validate-phone-number",
            { 200, R"({"valid":false,"validationErrors":["too short"]})" });
    }

    UserAPIClient client { network };
};

TEST_F(UserAPIClientTest, EachOperationSendsItsRequest)
{
    using C = UserAPIClient;
    const std::string partner = R"({"phone":"+1 555","email":"pat@example.org","fullName":"Pat Lee"})";
    const std::string approvalBody = R"({"reason":"I need this","recipient":)" + kRecipientJson
        + R"(,"confirmationText":")" + kAffirmation + "\"}";
    const std::vector<Call<C>> calls {
        { "updateWhy", [](C& c) -> QCoro::Task<void> { co_await c.updateWhy("my family"); }, "PATCH", "/user/", true,
            false, R"({"why":"my family"})" },
        { "updateHowCanWeHelp",
            [](C& c) -> QCoro::Task<void> { co_await c.updateHowCanWeHelp(HowCanWeHelp::blockingAndFiltering); },
            "PATCH", "/user/", true, false, R"({"howCanWeHelp":"blockingAndFiltering"})" },
        { "updateWhatToChange",
            [](C& c) -> QCoro::Task<void> { co_await c.updateWhatToChange(WhatToChange::unwantedSexualBehaviour()); },
            "PATCH", "/user/", true, false, R"({"whatToChange":["Unwanted Sexual Behavior"]})" },
        { "updateWhatToChange other empty",
            [](C& c) -> QCoro::Task<void> { co_await c.updateWhatToChange(WhatToChange::other("")); }, "PATCH",
            "/user/", true, false, R"({"whatToChange":[""]})" },
        { "addAccountabilityPartner",
            [](C& c) -> QCoro::Task<void> {
                co_await c.addAccountabilityPartner("pat@example.org", "Pat Lee", "+1 555");
            },
            "POST", "/accountability-partner", true, false, R"({"partner":)" + partner + "}" },
        { "updateAccountabilityPartner",
            [](C& c) -> QCoro::Task<void> {
                co_await c.updateAccountabilityPartner("p-1", "pat@example.org", "Pat Lee", "+1 555", std::nullopt);
            },
            "PATCH", "/accountability-partner/p-1", true, false, R"({"partner":)" + partner + "}" },
        { "updateAccountabilityPartner approved",
            [](C& c) -> QCoro::Task<void> {
                co_await c.updateAccountabilityPartner("p-1", "pat@example.org", "Pat Lee", "+1 555", userApproval());
            },
            "PATCH", "/accountability-partner/p-1", true, false,
            R"({"reason":"I need this","recipient":)" + kRecipientJson + R"(,"partner":)" + partner + "}" },
        { "fetchPartnerNotifications", [](C& c) -> QCoro::Task<void> { co_await c.fetchPartnerNotifications(); }, "GET",
            "/partner-notification", true, true, std::nullopt },
        { "fetchAccountabilityPartners", [](C& c) -> QCoro::Task<void> { co_await c.fetchAccountabilityPartners(); },
            "GET", "/user/partners", true, true, std::nullopt },
        { "deleteAccountabilityPartner",
            [](C& c) -> QCoro::Task<void> { co_await c.deleteAccountabilityPartner("p-1", std::nullopt); }, "DELETE",
            "/accountability-partner/p-1", true, true, std::nullopt },
        { "deleteAccountabilityPartner approved",
            [](C& c) -> QCoro::Task<void> { co_await c.deleteAccountabilityPartner("p-1", userApproval()); }, "DELETE",
            "/accountability-partner/p-1", true, true, approvalBody },
        { "updatePrimaryPartner", [](C& c) -> QCoro::Task<void> { co_await c.updatePrimaryPartner("p-1"); }, "PATCH",
            "/trigger-blocker/primaryPartner/p-1", true, true, std::nullopt },
        { "addPrimaryPartner", [](C& c) -> QCoro::Task<void> { co_await c.addPrimaryPartner("p-1"); }, "POST",
            "/trigger-blocker/primaryPartner/p-1", true, true, std::nullopt },
        { "completeOnboarding", [](C& c) -> QCoro::Task<void> { co_await c.completeOnboarding(); }, "PATCH", "/user/",
            true, false, R"({"isOnBoardingDone":"OnboardingProgress.home"})" },
        { "updateOnboardingProgress", [](C& c) -> QCoro::Task<void> { co_await c.updateOnboardingProgress("setup"); },
            "PATCH", "/user/", true, false, R"({"isOnBoardingDone":"setup"})" },
        { "setPartnerSMSNotification on",
            [](C& c) -> QCoro::Task<void> { co_await c.setPartnerSMSNotification("p-1", std::string()); }, "PATCH",
            "/partner-notification/p-1/enable-sms-notification", true, true, std::nullopt },
        { "setPartnerSMSNotification off",
            [](C& c) -> QCoro::Task<void> { co_await c.setPartnerSMSNotification("p-1", std::nullopt); }, "PATCH",
            "/partner-notification/p-1/disable-sms-notification", true, true, std::nullopt },
        { "fetchRestrictRequests", [](C& c) -> QCoro::Task<void> { co_await c.fetchRestrictRequests(); }, "GET",
            "/requests", true, true, std::nullopt },
        { "deleteRestrictRequest", [](C& c) -> QCoro::Task<void> { co_await c.deleteRestrictRequest("a b", "c"); },
            "DELETE", "/requests/a%20b/c", true, true, std::nullopt },
        { "requestLogOutFromApp", [](C& c) -> QCoro::Task<void> { co_await c.requestLogOutFromApp(std::nullopt); },
            "POST", "/requests/logOutFromApp", true, true, std::nullopt },
        { "requestLogOutFromApp approved",
            [](C& c) -> QCoro::Task<void> { co_await c.requestLogOutFromApp(userApproval()); }, "POST",
            "/requests/logOutFromApp", true, true, approvalBody },
        { "validatePhoneNumber", [](C& c) -> QCoro::Task<void> { co_await c.validatePhoneNumber("+1 555"); }, "POST",
            "/accountability-partner/validate-phone-number", true, false, R"({"phone":"+1 555"})" },
    };
    expectRequests(client, calls);
    expectServiceErrors(client, calls);
}

TEST_F(UserAPIClientTest, AnswersAreDecoded)
{
    EXPECT_EQ(test::await(client.updateWhy("w")).id, "u-1");
    const auto partners = test::await(client.fetchAccountabilityPartners());
    ASSERT_EQ(partners.size(), 1u);
    EXPECT_EQ(partners[0].initials(), "P");
    const auto notifications = test::await(client.fetchPartnerNotifications());
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].notificationsSetings->sms, "on");
    const auto requests = test::await(client.fetchRestrictRequests());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestId, "r-1");
    const auto validation = test::await(client.validatePhoneNumber("1"));
    EXPECT_FALSE(validation.valid);
    EXPECT_EQ(validation.validationErrors, std::vector<std::string> { "too short" });

    // An empty success answers the operations without a result, but not those with one.
    fake.respond("PATCH", "/user/", { 200, "" });
    EXPECT_THROW(test::await(client.updateWhy("w")), JsonDecodeError);
    EXPECT_THROW(test::await(client.completeOnboarding()), JsonDecodeError);
    EXPECT_NO_THROW(test::await(client.addPrimaryPartner("p-1")));

    // One request of an unknown type fails the whole list.
    Json requestsWithUnknown = Json::array();
    requestsWithUnknown.push_back(test::restrictRequestJson());
    requestsWithUnknown.push_back(test::restrictRequestJson());
    requestsWithUnknown[1]["type"] = "somethingNew";
    fake.respond("GET", "/requests", { 200, requestsWithUnknown.dump() });
    EXPECT_THROW(test::await(client.fetchRestrictRequests()), JsonDecodeError);
}

TEST_F(UserAPIClientTest, CompleteOnboardingIsTheHomeStep)
{
    test::await(client.completeOnboarding());
    auto completed = fake.lastRequest();
    test::await(client.updateOnboardingProgress("OnboardingProgress.home"));
    auto updated = fake.lastRequest();
    // The connection's own port may differ.
    completed.headers.erase("remote_port");
    updated.headers.erase("remote_port");
    EXPECT_EQ(completed.method, updated.method);
    EXPECT_EQ(completed.path, updated.path);
    EXPECT_EQ(completed.body, updated.body);
    EXPECT_EQ(completed.headers, updated.headers);
}

TEST_F(UserAPIClientTest, ValuesInPathsCannotChangeTheEndpoint)
{
    test::await(client.deleteAccountabilityPartner("../user", std::nullopt));
    EXPECT_EQ(fake.lastRequest().path, "/accountability-partner/..%2Fuser");
    test::await(client.setPartnerSMSNotification("p?x=1", std::nullopt));
    EXPECT_EQ(fake.lastRequest().path, "/partner-notification/p%3Fx%3D1/disable-sms-notification");

    using C = UserAPIClient;
    const std::vector<Call<C>> refused {
        { "update with no id",
            [](C& c) -> QCoro::Task<void> {
                co_await c.updateAccountabilityPartner("", "e", "n", "p", std::nullopt);
            } },
        { "delete with no id",
            [](C& c) -> QCoro::Task<void> { co_await c.deleteAccountabilityPartner("", std::nullopt); } },
        { "primary partner ..", [](C& c) -> QCoro::Task<void> { co_await c.updatePrimaryPartner(".."); } },
        { "add primary partner .", [](C& c) -> QCoro::Task<void> { co_await c.addPrimaryPartner("."); } },
        { "sms with no id", [](C& c) -> QCoro::Task<void> { co_await c.setPartnerSMSNotification("", "on"); } },
        { "restrict request, empty second segment",
            [](C& c) -> QCoro::Task<void> { co_await c.deleteRestrictRequest("a", ""); } },
    };
    expectBadURLWithoutRequest(client, refused);
    EXPECT_EQ(UserURLs::user(), fake.baseUrl() + "/user/");
    EXPECT_EQ(UserURLs::userInfo(), fake.baseUrl() + "/user/info");
}

} // namespace
} // namespace qst
