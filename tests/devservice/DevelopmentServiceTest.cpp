// The development service through the application's own API clients and the real network
// client, on loopback: what it sends decodes in the application's records, sign-in and the bearer
// token work as the service's do, and changes show in the next read.

#include "devservice/DevelopmentService.h"

#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/UserUnauthorizedNotifier.h"
#include "QSTRepository/Account/AuthAPIClient.h"
#include "QSTRepository/Account/DeviceManagementAPIClient.h"
#include "QSTRepository/Account/DevicesApiClient.h"
#include "QSTRepository/Account/JournalAPIClient.h"
#include "QSTRepository/Account/UserAPIClient.h"
#include "QSTRepository/Protection/ActivityAPIClient.h"
#include "QSTRepository/Protection/BlockerAPIClient.h"
#include "QSTRepository/Protection/SafeWallAPIClient.h"
#include "QSTRepository/Protection/SafeWallRepository.h"
#include "QSTRepository/Protection/TriggerBlockAPIClient.h"

#include "Async.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qst::test {
namespace {

using dev::DevelopmentService;
using dev::DevServiceOptions;

constexpr const char* kEmail = "tester@quellstay.test";
constexpr const char* kPassword = "correct horse battery";
constexpr const char* kDeviceId = "3f6c2a8e-0d4b-4c55-9b1e-7a2f5e9c1d20";

DevServiceOptions options()
{
    DevServiceOptions options;
    options.port = 0;
    options.email = kEmail;
    options.password = kPassword;
    return options;
}

// The message of the SessionError the task fails with.
template <typename T> std::string failureOf(QCoro::Task<T>&& task)
{
    try {
        test::await(std::move(task));
    } catch (const SessionError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return std::string("not a service error: ") + error.what();
    }
    return "no failure";
}

class DevelopmentServiceTest : public ::testing::Test {
protected:
    DevelopmentService service { options() }; // before the client: its connections close first
    NetworkClient network;
    AuthAPIClient auth { network, HostDescription {} };
    UserAPIClient users { network };
    DevicesApiClient devices { network };
    JournalAPIClient journal { network };
    DeviceManagementAPIClient deviceManagement { network };
    BlockerAPIClient blocker { network };
    TriggerBlockAPIClient rules { network };
    SafeWallAPIClient safeWall { network };
    ActivityAPIClient activity { network };

    void SetUp() override
    {
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
        LazyURL::resetAll();
        network.setDeviceId(kDeviceId);
    }

    void TearDown() override
    {
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }

    void signIn()
    {
        const UserResponse response = test::await(auth.signIn(kEmail, kPassword, false));
        auth.setAuthToken(response.token.id);
    }

    std::vector<TriggerBlockModel> fetchRules() { return test::await(rules.fetchUserTriggerBlocks()); }
    TriggerBlockerConfig fetchConfig() { return *test::await(blocker.fetchTriggerBlockerConfig()); }
    std::vector<RestrictRequest> fetchRequests() { return test::await(users.fetchRestrictRequests()); }

    Recipient partner()
    {
        const auto partners = test::await(users.fetchAccountabilityPartners());
        return { partners.front().email, partners.front().fullName, "", partners.front().id };
    }
};

TEST_F(DevelopmentServiceTest, SignInChecksThePasswordAndHandsOutTheTokenThatAuthorisedRoutesNeed)
{
    QSignalSpy unauthorized(&UserUnauthorizedNotifier::instance(), &UserUnauthorizedNotifier::userUnauthorized);
    EXPECT_EQ(failureOf(auth.fetchUserInfo()), "Unauthorized");
    EXPECT_TRUE(waitUntil([&] { return unauthorized.count() >= 1; }));

    EXPECT_EQ(failureOf(auth.signIn(kEmail, "wrong", false)), "Wrong e-mail address or password");
    EXPECT_EQ(failureOf(auth.signIn("nobody@quellstay.test", kPassword, false)), "Wrong e-mail address or password");
    auth.setAuthToken("made-up");
    EXPECT_EQ(failureOf(auth.fetchUserInfo()), "Unauthorized");

    const UserResponse response = test::await(auth.signIn("Tester@Quellstay.test", kPassword, false));
    EXPECT_EQ(response.user.email, kEmail);
    EXPECT_EQ(response.user.isOnBoardingDone, "OnboardingProgress.home");
    EXPECT_EQ(response.token.deviceId, kDeviceId);
    EXPECT_EQ(response.token.user, response.user.id);
    EXPECT_GE(response.token.id.size(), 32u);
    auth.setAuthToken(response.token.id);

    const User user = test::await(auth.fetchUserInfo());
    EXPECT_EQ(user.id, response.user.id);
    EXPECT_TRUE(user.createdDate.has_value());
    const auto own = test::await(devices.fetchOwnDevices());
    const auto thisDevice
        = std::find_if(own.begin(), own.end(), [](const DeviceModel& device) { return device.deviceID == kDeviceId; });
    ASSERT_NE(thisDevice, own.end());
    EXPECT_EQ(thisDevice->appStatus, "active");
    EXPECT_EQ(thisDevice->platform.client, QSTClientEnum::macos);
    ASSERT_TRUE(user.devices.has_value());
    EXPECT_NE(std::find(user.devices->begin(), user.devices->end(), thisDevice->id), user.devices->end());

    EXPECT_EQ(failureOf(network.get(QUrl(QString::fromStdString(service.baseUrl() + "/no/such/route")), true, false)),
        "Cannot GET /no/such/route");
}

TEST_F(DevelopmentServiceTest, TheDemoAccountReadsInTheApplicationsRecords)
{
    signIn();

    const TriggerBlockerConfig config = fetchConfig();
    ASSERT_TRUE(config.defaultBlockers && config.defaultBlockers->words);
    EXPECT_TRUE(config.defaultBlockers->words->blocking && config.defaultBlockers->words->monitoring);
    ASSERT_TRUE(config.deactivated.has_value());
    EXPECT_FALSE(config.deactivated->blocking || config.deactivated->monitoring);
    ASSERT_TRUE(config.safeWall.has_value());
    EXPECT_EQ(config.safeWall->unlockRule, "timePassed");
    EXPECT_EQ(config.safeWall->waitTime, 60);

    const auto partners = test::await(users.fetchAccountabilityPartners());
    ASSERT_EQ(partners.size(), 1u);
    ASSERT_TRUE(partners[0].phoneModel.has_value());
    EXPECT_TRUE(partners[0].phoneModel->isValid);
    const SafeWallConfig wall = test::await(safeWall.fetchSafeWallConfig()).safeWall;
    EXPECT_EQ(wall.unlockRule, SafeWallConfig::UnlockRule::timePassed);
    EXPECT_EQ(wall.primaryPartner(), partners[0].id);
    EXPECT_EQ(config.safeWall->primaryPartner, partners[0].id);
    const auto notifications = test::await(users.fetchPartnerNotifications());
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_TRUE(notifications[0].notificationsSetings && notifications[0].notificationsSetings->sms);

    EXPECT_EQ(test::await(blocker.fetchTriggerWords()).size(), 5u);
    EXPECT_EQ(test::await(blocker.fetchSafeWords()).size(), 3u);
    const CustomTriggerWordsModel words = test::await(blocker.fetchCustomWords());
    ASSERT_EQ(words.words.size(), 2u);
    EXPECT_EQ(words.words[1].trigger.type, CustomWordTypeEnum::inApp);
    EXPECT_EQ(words.words[1].trigger.detectedIn.at(0).appOrWebsiteName, "Steam");

    const auto customRules = fetchRules();
    ASSERT_EQ(customRules.size(), 3u);
    EXPECT_EQ(customRules[0].summaryText(), "All day");
    EXPECT_EQ(customRules[1].summaryText(), "After 30 minutes a day");
    EXPECT_EQ(customRules[2].summaryText(), "After 3 times (09:00AM - 05:00PM)");
    EXPECT_TRUE(customRules[0].trigger.blocking && customRules[0].trigger.monitoring);

    const auto interventions = test::await(rules.fetchInterventions());
    ASSERT_EQ(interventions.size(), 2u);
    EXPECT_TRUE(InterventionModel::firstBlankScreen(interventions).has_value());
    EXPECT_EQ(test::await(deviceManagement.fetchInterventions()), interventions);
    EXPECT_TRUE(test::await(deviceManagement.fetchTriggerBlockerConfig()).safeWall.has_value());

    const auto requests = fetchRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].status, RestrictMeStatus::approved);
    EXPECT_EQ(requests[1].status, RestrictMeStatus::rejected);
    EXPECT_EQ(requests[1].requestData->word, "casino");

    EXPECT_EQ(test::await(devices.fetchOwnDevices()).size(), 2u); // a phone and this machine
    EXPECT_TRUE(test::await(journal.fetchJournalEntries()).empty());
    EXPECT_TRUE(test::await(journal.fetchIncidentEntries()).empty());
}

TEST_F(DevelopmentServiceTest, ChangesShowInTheNextRead)
{
    signIn();
    const TriggerBlockModel reddit = fetchRules().at(0);
    const auto ruleNamed = [this](const std::string& name) -> std::optional<TriggerBlockModel> {
        for (const auto& rule : fetchRules()) {
            if (rule.trigger.triggers.name == name) {
                return rule;
            }
        }
        return std::nullopt;
    };

    struct Change {
        std::string name;
        std::function<void()> make;
        std::function<void()> check;
    };
    const std::vector<Change> changes {
        { "a new rule with its intervention and switches",
            [&] {
                const TriggerTimeInterval evenings { { "Saturday" }, "2024-01-01T18:00:00.000Z",
                    "2024-01-01T22:00:00.000Z" };
                const TriggerBlockModel rule
                    = test::await(rules.addTriggerBlockWithRule("Chess", "chess.com", std::nullopt,
                        SituationEnum::openAppTooManyTimes, TimeframeEnum::duringCertainTime, 4, 0, { evenings }));
                const auto blankScreen = InterventionModel::firstBlankScreen(test::await(rules.fetchInterventions()));
                test::await(rules.attachInterventionToTriggerBlock(rule, *blankScreen));
                test::await(rules.updateCustomTriggerStatus(
                    true, true, "appsAndWebsites", rule.id, rule.trigger.triggers.id, std::nullopt));
            },
            [&] {
                const auto rule = ruleNamed("Chess");
                ASSERT_TRUE(rule.has_value());
                EXPECT_EQ(rule->trigger.triggers.siteUrls, std::vector<std::string> { "chess.com" });
                EXPECT_TRUE(rule->trigger.blocking && rule->trigger.monitoring && rule->trigger.blockerData);
                EXPECT_EQ(rule->summaryText(), "After 4 times (06:00PM - 10:00PM)");
            } },
        { "a rule edited",
            [&] {
                test::await(
                    rules.editTriggerBlockWithRule(reddit.id, "Reddit at night", { "reddit.com", "old.reddit.com" }, {},
                        SituationEnum::openApps, TimeframeEnum::anytime, 0, 0, {}, std::nullopt));
            },
            [&] {
                const auto rule = ruleNamed("Reddit at night");
                ASSERT_TRUE(rule.has_value());
                EXPECT_EQ(
                    rule->trigger.triggers.siteUrls, (std::vector<std::string> { "reddit.com", "old.reddit.com" }));
            } },
        { "a rule's blocking switched off",
            [&] {
                test::await(rules.updateCustomTriggerStatus(
                    false, std::nullopt, "appsAndWebsites", reddit.id, reddit.trigger.triggers.id, std::nullopt));
            },
            [&] {
                const auto rule = ruleNamed("Reddit at night");
                EXPECT_FALSE(rule->trigger.blocking);
                EXPECT_TRUE(rule->trigger.monitoring);
            } },
        { "a rule deleted", [&] { test::await(rules.deleteTriggerBlock(reddit.id, std::nullopt)); },
            [&] { EXPECT_FALSE(ruleNamed("Reddit at night").has_value()); } },
        { "a deletion with an approval request waits for the partner",
            [&] {
                test::await(rules.deleteTriggerBlock(
                    ruleNamed("Chess")->id, SafeWallApprovalRequest("Tournament week", partner())));
            },
            [&] {
                EXPECT_TRUE(ruleNamed("Chess").has_value());
                const RestrictRequest waiting = fetchRequests().back();
                EXPECT_EQ(waiting.type, RestrictMeType::userTriggerBlock);
                EXPECT_EQ(waiting.method, RestrictRequestMethod::delete_);
                EXPECT_EQ(waiting.reason, "Tournament week");
                EXPECT_FALSE(waiting.status.has_value());
            } },
        { "blocking switched off", [&] { test::await(blocker.deactivateBlocking(std::nullopt)); },
            [&] { EXPECT_TRUE(fetchConfig().deactivated->blocking.has_value()); } },
        { "the same request switches it on again", [&] { test::await(blocker.deactivateBlocking(std::nullopt)); },
            [&] { EXPECT_FALSE(fetchConfig().deactivated->blocking.has_value()); } },
        { "the standard rule's blocking switched off",
            [&] { test::await(blocker.updateDefaultTrigger(false, std::nullopt, "words", std::nullopt)); },
            [&] {
                EXPECT_FALSE(fetchConfig().defaultBlockers->words->blocking.has_value());
                EXPECT_TRUE(fetchConfig().defaultBlockers->words->monitoring.has_value());
            } },
        { "a custom word added",
            [&] {
                const auto document = test::await(
                    blocker.addCustomWords({ CustomWordModel("poker", CustomWordTypeEnum::basic, {}, "local-id") }));
                EXPECT_EQ(document.words.back().trigger.word, "poker");
            },
            [&] { EXPECT_EQ(test::await(blocker.fetchCustomWords()).words.size(), 3u); } },
        { "a custom word deleted", [&] { test::await(blocker.deleteCustomWords({ "poker" }, std::nullopt)); },
            [&] { EXPECT_EQ(test::await(blocker.fetchCustomWords()).words.size(), 2u); } },
        { "the Safe Wall changed",
            [&] {
                test::await(safeWall.updateSafeWallConfig(SafeWallRepository::makeSafeWallConfigBody(
                    SafeWallConfig::UnlockRule::partnerApprove, std::nullopt, std::nullopt)));
            },
            [&] {
                const SafeWallConfig wall = test::await(safeWall.fetchSafeWallConfig()).safeWall;
                EXPECT_EQ(wall.unlockRule, SafeWallConfig::UnlockRule::partnerApprove);
                EXPECT_EQ(wall.waitTime, 0);
            } },
        { "a log-out request without approval is approved at once",
            [&] { test::await(users.requestLogOutFromApp(std::nullopt)); },
            [&] {
                const RestrictRequest logOut = fetchRequests().back();
                EXPECT_EQ(logOut.method, RestrictRequestMethod::logOut);
                EXPECT_EQ(logOut.status, RestrictMeStatus::approved);
            } },
        { "the log-out event", [&] { test::await(activity.sendServiceStatusEvent(EventModel::logOut())); },
            [&] {
                const auto events = service.model().account(kEmail)->serviceStatusEvents;
                ASSERT_EQ(events.size(), 1u);
                EXPECT_EQ(events[0]["type"], EventModel::kLogOutType);
            } },
        { "this device marked inactive", [&] { test::await(devices.setDeviceInactive(kDeviceId)); },
            [&] {
                for (const auto& device : test::await(devices.fetchOwnDevices())) {
                    EXPECT_EQ(device.appStatus, device.deviceID == kDeviceId ? "inactive" : "active");
                }
            } },
        { "the onboarding progress",
            [&] { test::await(users.updateOnboardingProgress("OnboardingProgress.why_statement")); },
            [&] {
                EXPECT_EQ(test::await(auth.fetchUserInfo()).isOnBoardingDone, "OnboardingProgress.why_statement");
            } },
        { "a partner added", [&] { test::await(users.addAccountabilityPartner("sam@quellstay.test", "Sam Lee", "")); },
            [&] { EXPECT_EQ(test::await(users.fetchAccountabilityPartners()).size(), 2u); } },
        { "a device deleted signs it out", [&] { test::await(devices.deleteDevice(kDeviceId, std::nullopt)); },
            [&] { EXPECT_EQ(failureOf(auth.fetchUserInfo()), "Unauthorized"); } },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        try {
            change.make();
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        change.check();
    }
}

// The partner's decision: an approved change is made as it was asked, a rejected one never.
TEST_F(DevelopmentServiceTest, AnApprovedChangeIsMadeAndARejectedOneIsNot)
{
    signIn();
    const std::string chess = test::await(rules.addTriggerBlockWithRule("Chess", "chess.com", std::nullopt,
                                              SituationEnum::openApps, TimeframeEnum::anytime, 0, 0, {}))
                                  .id;
    test::await(blocker.deactivateBlocking(SafeWallApprovalRequest("Exam week", partner())));
    test::await(rules.deleteTriggerBlock(chess, SafeWallApprovalRequest("Tournament", partner())));
    const std::vector<RestrictRequest> waiting = fetchRequests();
    ASSERT_GE(waiting.size(), 2u);
    const RestrictRequest& switchOff = waiting[waiting.size() - 2];
    const RestrictRequest& deletion = waiting.back();
    ASSERT_FALSE(fetchConfig().deactivated && fetchConfig().deactivated->blocking.has_value());

    EXPECT_TRUE(service.model().decideRestrictRequest(switchOff.requestId, true));
    EXPECT_TRUE(service.model().decideRestrictRequest(deletion.requestId, false));
    EXPECT_FALSE(service.model().decideRestrictRequest(switchOff.requestId, true)) << "decided twice";

    const TriggerBlockerConfig config = fetchConfig();
    ASSERT_TRUE(config.deactivated.has_value());
    EXPECT_TRUE(config.deactivated->blocking.has_value()) << "the approved switch-off was not made";
    const auto rules = fetchRules();
    EXPECT_TRUE(std::any_of(rules.begin(), rules.end(), [&](const auto& rule) { return rule.id == chess; }))
        << "the rejected deletion was made";
}

// A device deletion that waits for the partner is carried out only once the partner approves it.
TEST_F(DevelopmentServiceTest, AnApprovedDeviceDeletionRemovesTheDeviceAndARejectedOneDoesNot)
{
    signIn();
    const std::string phone = "5f0c7e36-5b0e-4d49-9a43-2d1c1f6f9e01";
    const auto phoneIsListed = [&] {
        const auto own = test::await(devices.fetchOwnDevices());
        return std::any_of(own.begin(), own.end(), [&](const DeviceModel& device) { return device.deviceID == phone; });
    };
    for (const bool approved : { false, true }) {
        SCOPED_TRACE(approved ? "approved" : "rejected");
        test::await(devices.deleteDevice(phone, SafeWallApprovalRequest("Sold the phone", partner())));
        EXPECT_TRUE(phoneIsListed());
        ASSERT_TRUE(service.model().decideRestrictRequest(fetchRequests().back().requestId, approved));
        EXPECT_EQ(phoneIsListed(), !approved);
    }
}

// Every other operation of the clients reaches a route of the service and is accepted.
TEST_F(DevelopmentServiceTest, EveryOtherOperationOfTheClientsIsAnswered)
{
    signIn();
    const Recipient pat = partner();
    const std::string customWordsId = test::await(blocker.fetchCustomWords()).id;
    const std::string wordId = test::await(blocker.fetchCustomWords()).words.at(0).id;
    const InterventionModel blankScreen = test::await(rules.fetchInterventions()).at(0);
    JournalEntryModel entry;
    entry.date = Clock::system().now();
    entry.journal = "A calm day.";
    IncidentEntryModel incident;
    incident.time = Clock::system().now();
    incident.reflection = "Tired.";

    const std::vector<std::pair<std::string, std::function<QCoro::Task<void>()>>> operations {
        { "why", [&]() -> QCoro::Task<void> { co_await users.updateWhy("Health"); } },
        { "how can we help",
            [&]() -> QCoro::Task<void> { co_await users.updateHowCanWeHelp(HowCanWeHelp::monitoring); } },
        { "what to change",
            [&]() -> QCoro::Task<void> { co_await users.updateWhatToChange(WhatToChange::unhealthyDigitalUsage()); } },
        { "complete onboarding", [&]() -> QCoro::Task<void> { co_await users.completeOnboarding(); } },
        { "update partner",
            [&]() {
                return users.updateAccountabilityPartner(pat.id, pat.email, "Pat P.", "+15555550199", std::nullopt);
            } },
        { "update partner, approval",
            [&]() {
                return users.updateAccountabilityPartner(
                    pat.id, pat.email, "P.", "", SafeWallApprovalRequest("Typo", pat));
            } },
        { "partner SMS off", [&]() { return users.setPartnerSMSNotification(pat.id, std::nullopt); } },
        { "primary partner", [&]() { return users.updatePrimaryPartner(pat.id); } },
        { "primary partner, added", [&]() { return users.addPrimaryPartner(pat.id); } },
        { "primary partner, Safe Wall", [&]() { return safeWall.updatePrimaryPartner(pat.id); } },
        { "phone check",
            [&]() -> QCoro::Task<void> {
                const auto check = co_await users.validatePhoneNumber("12");
                EXPECT_FALSE(check.valid);
                EXPECT_EQ(check.validationErrors.size(), 1u);
            } },
        { "delete partner, approval",
            [&]() { return users.deleteAccountabilityPartner(pat.id, SafeWallApprovalRequest("Moved away", pat)); } },
        { "log-out request, approval",
            [&]() -> QCoro::Task<void> {
                co_await users.requestLogOutFromApp(SafeWallApprovalRequest("Selling the laptop", pat));
            } },
        { "delete restrict request",
            [&]() -> QCoro::Task<void> {
                const auto requests = co_await users.fetchRestrictRequests();
                co_await users.deleteRestrictRequest(
                    std::string(enumText(requests.front().type)), requests.front().requestId);
            } },
        { "create Safe Wall",
            [&]() {
                return safeWall.createSafeWallConfig(SafeWallRepository::makeSafeWallConfigBody(
                    SafeWallConfig::UnlockRule::timePassed, 180, std::nullopt));
            } },
        { "Safe Wall, approval",
            [&]() {
                return safeWall.updateSafeWallConfig(SafeWallRepository::makeSafeWallConfigBody(
                    SafeWallConfig::UnlockRule::timePassed, 60, SafeWallApprovalRequest("Shorter", pat)));
            } },
        { "monitoring off, approval",
            [&]() { return blocker.deactivateMonitoring(SafeWallApprovalRequest("Holiday", pat)); } },
        { "device management: deactivate", [&]() { return deviceManagement.deactivateMonitoring(std::nullopt); } },
        { "device management: default trigger",
            [&]() { return deviceManagement.updateDefaultTrigger(true, "appsAndWebsites", std::nullopt); } },
        { "device management: words",
            [&]() { return deviceManagement.updateDefaultTriggerWords(true, std::nullopt); } },
        { "device management: intervention",
            [&]() { return deviceManagement.attachDefaultIntervention("words", blankScreen); } },
        { "word intervention",
            [&]() { return rules.attachIntervention(customWordsId, wordId, "words", blankScreen); } },
        { "word switch, approval",
            [&]() {
                return rules.updateCustomTriggerStatus(
                    false, false, "words", customWordsId, wordId, SafeWallApprovalRequest("Work", pat));
            } },
        { "words delete, approval",
            [&]() { return blocker.deleteCustomWords({ "casino" }, SafeWallApprovalRequest("News", pat, "own")); } },
        { "old-style rule",
            [&]() -> QCoro::Task<void> {
                co_await rules.addTriggerBlock("News", "news.example", std::nullopt, "news");
            } },
        { "statistics",
            [&]() -> QCoro::Task<void> {
                co_await activity.sendOpenAppsStatistic("r-1");
                co_await activity.sendOpenAppTooManyTimesStatistic("r-1", 3);
                co_await activity.sendInAppsTooLongStatistic("r-1", 60000);
                co_await activity.sendBadWordsStatistic("w-1", "Firefox", "example.org", "nsfw", false);
                co_await activity.sendBadWordsStatistic("w-2", "Firefox", "example.org", "casino", true);
            } },
        { "journal",
            [&]() -> QCoro::Task<void> {
                co_await journal.createJournalEntry(entry);
                const auto entries = co_await journal.fetchJournalEntries();
                const auto edited = co_await journal.editJournalEntry(*entries.at(0).id, "A good day.");
                EXPECT_EQ(edited.journal, "A good day.");
                EXPECT_EQ(edited.date.has_value(), true);
            } },
        { "incident",
            [&]() -> QCoro::Task<void> {
                co_await journal.createIncidentEntry(incident);
                EXPECT_EQ((co_await journal.fetchIncidentEntries()).size(), 1u);
            } },
        { "e-mail taken", [&]() -> QCoro::Task<void> { EXPECT_FALSE(co_await auth.checkUniqueEmail(kEmail)); } },
        { "password-reset mail", [&]() { return auth.sendResetPasswordEmail(kEmail); } },
        { "sign-up",
            [&]() -> QCoro::Task<void> {
                EXPECT_TRUE(co_await auth.checkUniqueEmail("new@quellstay.test"));
                const auto response
                    = co_await auth.signUp("new@quellstay.test", "google-id", true, "New", "Person", "other-device");
                EXPECT_EQ(response.user.isOnBoardingDone, "OnboardingProgress.sign_up");
                EXPECT_EQ(response.token.deviceId, "other-device");
            } },
        { "push token", [&]() { return auth.sendNotificationToken("push-token"); } },
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        try {
            test::await(operation());
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
    // Seven of them carried approval requests: they wait, and nothing they asked for was done.
    const auto requests = fetchRequests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                  [](const RestrictRequest& request) { return !request.status.has_value(); }),
        7);
    EXPECT_EQ(test::await(users.fetchAccountabilityPartners()).size(), 1u);
    EXPECT_EQ(test::await(safeWall.fetchSafeWallConfig()).safeWall.waitTime, 180);
}

TEST(DevServiceOptionsTest, ReadsTheCommandLine)
{
    const DevServiceOptions defaults = DevServiceOptions::parse({});
    EXPECT_EQ(defaults.port, DevServiceOptions::kDefaultPort);
    EXPECT_EQ(defaults.email, DevServiceOptions::kDefaultEmail);
    EXPECT_EQ(defaults.password, DevServiceOptions::kDefaultPassword);

    const DevServiceOptions given
        = DevServiceOptions::parse({ "--port", "0", "--email=me@example.org", "--password", "pass word" });
    EXPECT_EQ(given.port, 0);
    EXPECT_EQ(given.email, "me@example.org");
    EXPECT_EQ(given.password, "pass word");
    EXPECT_TRUE(DevServiceOptions::parse({ "--help" }).help);

    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>> { { "--port", "65536" },
             { "--port", "80x" }, { "--port" }, { "--email", "nobody" }, { "--password=" }, { "--verbose" } }) {
        EXPECT_THROW(DevServiceOptions::parse(wrong), std::invalid_argument) << wrong.front();
    }
}

// The program prints where it listens and the demo account, answers, and stops on SIGTERM.
TEST(DevServiceProgramTest, PrintsItsAddressAndStopsCleanlyOnSigterm)
{
    QProcess program;
    program.start(QStringLiteral(QST_DEVSERVICE_BINARY),
        { "--port", "0", "--email", "me@quellstay.test", "--password", "let me in" });
    ASSERT_TRUE(program.waitForStarted(10000));
    QString baseUrl;
    QString output;
    ASSERT_TRUE(waitUntil([&] {
        output += QString::fromUtf8(program.readAllStandardOutput());
        const auto line = output.indexOf(QStringLiteral("base URL: "));
        if (line >= 0 && output.indexOf(QLatin1Char('\n'), line) > line) {
            baseUrl = output.mid(line + 10, output.indexOf(QLatin1Char('\n'), line) - line - 10);
        }
        return !baseUrl.isEmpty() && output.contains(QStringLiteral("password: let me in"));
    })) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("e-mail:   me@quellstay.test")));
    EXPECT_TRUE(baseUrl.startsWith(QStringLiteral("http://127.0.0.1:"))) << baseUrl.toStdString();

    qputenv("QUELLSTAY_API_BASE_URL", baseUrl.toUtf8());
    LazyURL::resetAll();
    {
        NetworkClient network;
        AuthAPIClient auth { network, HostDescription {} };
        EXPECT_EQ(failureOf(auth.fetchUserInfo()), "Unauthorized");
        EXPECT_EQ(test::await(auth.signIn("me@quellstay.test", "let me in", false)).user.email, "me@quellstay.test");
    }
    qunsetenv("QUELLSTAY_API_BASE_URL");
    LazyURL::resetAll();

    program.terminate(); // SIGTERM
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput()).contains(QStringLiteral("stopped on SIGTERM")));
}

} // namespace
} // namespace qst::test
