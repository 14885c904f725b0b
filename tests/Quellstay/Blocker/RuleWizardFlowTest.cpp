// The blocker tab's wizard driven as its pages drive it, against the fake service: the stack of
// pages, both saves, edits and the values the service receives.

#include "tests/Quellstay/Blocker/BlockerTestSupport.h"

#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/Blocker/BlockerTabNavigationFlow.h"
#include "Quellstay/Blocker/RuleWizardController.h"
#include "Quellstay/Stores/AppsInfoStore.h"

#include "ManualScheduler.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qst {
namespace {

using namespace test;

using PageKind = BlockerDestination::Kind;
using Wizard = AddCustomRuleViewModel;

std::vector<PageKind> kinds(const BlockerTabNavigationFlow& flow)
{
    std::vector<PageKind> result;
    for (const auto& destination : flow.path()) {
        result.push_back(destination.kind);
    }
    return result;
}

TEST(BlockerTabNavigationFlowTest, PushPopCutBackAndTitles)
{
    BlockerTabNavigationFlow flow;
    flow.showMainPageIfEmpty();
    flow.showMainPageIfEmpty();
    EXPECT_EQ(kinds(flow), std::vector<PageKind> { PageKind::blockerMainPage }) << "never a second main page";

    flow.pop();
    EXPECT_EQ(flow.depth(), 1) << "the main page stays";

    flow.pushEditing(QString());
    flow.push(PageKind::whenToBlockOrMonitorPage);
    flow.push(PageKind::triggerRuleTypePage);
    EXPECT_EQ(flow.titleAt(0), QString());
    EXPECT_EQ(flow.titleAt(1), QStringLiteral("Edit custom rule")) << "an empty id is still an edit";
    EXPECT_EQ(flow.titleAt(2), QStringLiteral("Add custom rule"));

    flow.pop();
    EXPECT_EQ(flow.depth(), 3);
    flow.cutBack();
    EXPECT_EQ(kinds(flow), std::vector<PageKind> { PageKind::blockerMainPage });
    EXPECT_EQ(flow.rowCount(), 1);

    const BlockerDestination adding { PageKind::selectAppsOrWebsitesPage, std::nullopt };
    EXPECT_EQ(adding, (BlockerDestination { PageKind::selectAppsOrWebsitesPage, std::nullopt }));
    EXPECT_NE(adding, (BlockerDestination { PageKind::selectAppsOrWebsitesPage, "r1" }));
    EXPECT_NE(adding, (BlockerDestination { PageKind::selectKeywordsPage, std::nullopt }));
}

class RuleWizardFlowTest : public test::BlockTabTest {
protected:
    AppsInfoStore apps { nullptr };
    test::ManualScheduler scheduler;
    Wizard wizard { apps, scheduler };
    BlockerTabNavigationFlow flow;
    std::unique_ptr<RuleWizardController> controller;

    void SetUp() override
    {
        BlockTabTest::SetUp();
        controller = std::make_unique<RuleWizardController>(*viewModel, wizard, flow, blockerStore);
        flow.showMainPageIfEmpty();
    }

    void TearDown() override
    {
        controller.reset();
        BlockTabTest::TearDown();
    }

    void pick(const QString& text)
    {
        wizard.setSearchText(text);
        scheduler.advance(Wizard::searchDebounce);
        wizard.selectSuggestionAt(0);
        scheduler.advance(Wizard::searchDebounce);
    }

    // A new application and website rule on news.org, on the page of its trigger condition.
    void toTheConditionPage()
    {
        flow.cutBack();
        controller->addRule();
        controller->ruleTypeNext();
        pick(QStringLiteral("news.org"));
        controller->pickerForward();
        controller->whenNext();
    }

    std::size_t countOf(const std::string& line)
    {
        const auto lines = requestLines();
        return std::size_t(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(RuleWizardFlowTest, AKeywordRuleIsSavedOnceEverywhereAndTheStackIsCutBack)
{
    fill(kBothActive, {});
    controller->addRule();
    controller->chooseRuleType(Wizard::CustomRuleType::keywords);
    controller->ruleTypeNext();
    controller->keywordsNext();
    EXPECT_EQ(flow.depth(), 3) << "no keyword, no way on";
    wizard.setKeywordsSearchText(QStringLiteral("gamble"));
    scheduler.advance(Wizard::searchDebounce);
    wizard.selectKeywordSuggestionAt(0);
    controller->keywordsNext();
    EXPECT_EQ(kinds(flow),
        (std::vector<PageKind> { PageKind::blockerMainPage, PageKind::addRulePage, PageKind::selectKeywordsPage,
            PageKind::selectAppsOrWebsitesPage }));
    pick(QStringLiteral("a.com"));
    wizard.setBlockEverywhere(true);

    const std::string document = customWordsDocument("cw-1", { customWordJson("e-1", "gamble") });
    service.respond("POST", kCustomWords, { 201, document });
    service.respond("PATCH", "/trigger-blocker/custom/words/cw-1/e-1", { 200, "" });
    service.respond("PATCH", statusPath("words", "cw-1", "e-1"), { 200, "" });
    serveRefresh(kBothActive, {}, document);
    service.clearRequests();

    controller->pickerForward();
    EXPECT_TRUE(controller->isSaving());
    controller->pickerForward(); // the double click
    await(controller->saveCustomKeywordsTriggers());
    ASSERT_TRUE(test::waitUntil([&] { return !controller->isSaving(); }));

    EXPECT_EQ(countOf("POST " + kCustomWords), 1u);
    const auto body = bodyOf("POST", kCustomWords);
    EXPECT_EQ(body["words"][0]["name"], "gamble");
    EXPECT_EQ(kinds(flow), std::vector<PageKind> { PageKind::blockerMainPage });
    EXPECT_EQ(viewModel->addedRuleIds(), QStringList { QStringLiteral("w-e-1") })
        << "the new word, for the list to show; not the one it had";
    EXPECT_FALSE(wizard.isLoading());
}

TEST_F(RuleWizardFlowTest, AnApplicationAndWebsiteRuleWithAScheduleAndALimitIsSavedOnce)
{
    fill(kBothActive, {});
    controller->addRule();
    controller->ruleTypeNext();
    controller->pickerForward();
    EXPECT_EQ(flow.depth(), 3) << "nothing picked, no way on";
    pick(QStringLiteral("news.org"));
    controller->pickerForward();
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    wizard.setTriggerTimeInterval(
        TriggerTimeInterval { { "monday", "friday" }, "2025-12-12T09:00:00.000Z", "2025-12-12T17:00:00.000Z" });
    controller->whenNext();
    EXPECT_EQ(kinds(flow),
        (std::vector<PageKind> { PageKind::blockerMainPage, PageKind::addRulePage, PageKind::selectAppsOrWebsitesPage,
            PageKind::whenToBlockOrMonitorPage, PageKind::triggerRuleTypePage }));
    wizard.setTriggerType(Wizard::TriggerRyleType::accessManyTimes);
    wizard.setOpenAppMaxAttempts(3);

    service.respond("POST", kAdd, { 201, "[" + switchedRuleJson("r9", "news.org", R"(["news.org"])") + "]" });
    service.respond("PATCH", "/trigger-blocker/custom/appsAndWebsites/r9/t-r9", { 200, "" });
    service.respond("PATCH", statusPath("appsAndWebsites", "r9", "w-r9"), { 200, "" });
    serveRefresh(kBothActive, { switchedRuleJson("r9", "news.org", R"(["news.org"])") });
    service.clearRequests();

    controller->save();
    controller->save(); // the double click
    controller->back();
    EXPECT_EQ(flow.depth(), 5) << "Back waits for the save";
    ASSERT_TRUE(test::waitUntil([&] { return !controller->isSaving(); }));

    EXPECT_EQ(countOf("POST " + kAdd), 1u);
    const auto body = bodyOf("POST", kAdd);
    EXPECT_EQ(body["triggers"][0]["siteUrls"], nlohmann::json::array({ "news.org" }));
    EXPECT_EQ(body["situation"], "openAppTooManyTimes");
    EXPECT_EQ(body["timeframe"], "duringCertainTime");
    EXPECT_EQ(body["openAppMaxAttempts"], 3);
    EXPECT_EQ(body["timeIntervals"][0]["days"], nlohmann::json::array({ "monday", "friday" }));
    EXPECT_EQ(kinds(flow), std::vector<PageKind> { PageKind::blockerMainPage });
    EXPECT_EQ(viewModel->addedRuleIds(), QStringList { QStringLiteral("r9") }) << "the new rule, for the list to show";
}

TEST_F(RuleWizardFlowTest, AWindowChosenBeforeAlwaysIsNotSent)
{
    fill(kBothActive, {});
    controller->addRule();
    pick(QStringLiteral("news.org"));
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    wizard.setTriggerTimeInterval(
        TriggerTimeInterval { { "monday" }, "2025-12-12T09:00:00.000Z", "2025-12-12T17:00:00.000Z" });
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::always);
    EXPECT_FALSE(wizard.hasTriggerTimeInterval());

    service.respond("POST", kAdd, { 500, "" });
    serveRefresh(kBothActive, {});
    await(controller->saveCustomTriggers());

    const auto body = bodyOf("POST", kAdd);
    EXPECT_EQ(body["timeframe"], "anytime");
    EXPECT_TRUE(!body.contains("timeIntervals") || body["timeIntervals"].empty());
    EXPECT_EQ(flow.depth(), 1) << "a failed add also returns to the main page";
}

TEST_F(RuleWizardFlowTest, TheDayTimeSheetStoresItsWindowOnOkAndCancelPutsItBackToTheLastAccepted)
{
    controller->addRule();
    controller->ruleTypeNext();
    pick(QStringLiteral("news.org"));
    controller->pickerForward();
    DayTimePickerModel& picker = *controller->dayTimePicker();
    // Cancelled with nothing chosen before: "Always" stays chosen, with no window, and the sheet
    // opened again starts afresh.
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    EXPECT_EQ(wizard.whenToBlockType(), Wizard::WhenToBlockType::certainTimes) << "chosen while the sheet shows";
    picker.toggleDay(1);
    picker.startHour = 9;
    controller->cancelDayTime();
    EXPECT_EQ(wizard.whenToBlockType(), Wizard::WhenToBlockType::always);
    EXPECT_FALSE(wizard.hasTriggerTimeInterval());
    EXPECT_FALSE(wizard.isDayTimePickerPresented());

    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    EXPECT_TRUE(wizard.isDayTimePickerPresented());
    EXPECT_FALSE(picker.isDaySelected(1)) << "the cancelled day is gone";
    EXPECT_EQ(picker.startHour, 12) << "the cancelled hour is gone";

    controller->acceptDayTime();
    EXPECT_TRUE(picker.error()) << "no day picked";
    EXPECT_EQ(flow.depth(), 4);

    picker.toggleDay(0);
    picker.startHour = 9;
    picker.endHour = 5;
    picker.endIsPM = true;
    controller->acceptDayTime();
    ASSERT_TRUE(wizard.hasTriggerTimeInterval());
    EXPECT_EQ(wizard.triggerTimeInterval()->untilTime, "2025-12-12T17:00:00.000Z");
    EXPECT_FALSE(wizard.isDayTimePickerPresented());
    EXPECT_EQ(flow.path().back().kind, PageKind::triggerRuleTypePage);

    // Opened again over the window, edited and cancelled: the window and its choice stay, the
    // sheet opened once more shows that window, and its OK keeps it.
    flow.pop();
    const TriggerTimeInterval window = *wizard.triggerTimeInterval();
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    picker.toggleDay(0);
    picker.toggleDay(6);
    picker.startHour = 11;
    picker.endIsPM = false;
    controller->cancelDayTime();
    EXPECT_EQ(wizard.whenToBlockType(), Wizard::WhenToBlockType::certainTimes);
    ASSERT_TRUE(wizard.hasTriggerTimeInterval());
    EXPECT_EQ(*wizard.triggerTimeInterval(), window);
    EXPECT_FALSE(wizard.isDayTimePickerPresented());

    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    EXPECT_TRUE(picker.isDaySelected(0));
    EXPECT_FALSE(picker.isDaySelected(6));
    EXPECT_EQ(std::tie(picker.startHour, picker.endHour, picker.endIsPM), std::make_tuple(9, 5, true));
    controller->acceptDayTime();
    ASSERT_TRUE(wizard.hasTriggerTimeInterval());
    EXPECT_EQ(*wizard.triggerTimeInterval(), window) << "OK sends the window accepted, not the cancelled edits";
}

TEST_F(RuleWizardFlowTest, AnEditedRulesSheetOpensOnTheRulesWindow)
{
    const std::string rule = R"({"_id":"r1","trigger":{"_id":"w-r1","blocking":"","blockerData":"b",)"
                             R"("trigger":{"_id":"t-r1","name":"social.com","appNames":[],)"
                             R"("siteUrls":["social.com"],"siteUrlAliases":[],"appNameAliases":[]}},"howLong":0,)"
                             R"("situation":"openApps","timeframe":"duringCertainTime","timeIntervals":)"
                             R"([{"days":["friday","monday"],"startingAtTime":"2025-12-12T00:00:00.000Z",)"
                             R"("untilTime":"2025-12-12T06:30:00.000Z"}]})";
    fill(kBothActive, { rule });
    controller->editRule(QStringLiteral("r1"));
    controller->pickerForward();
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    DayTimePickerModel& picker = *controller->dayTimePicker();
    for (int day = 0; day < 7; ++day) {
        EXPECT_EQ(picker.isDaySelected(day), day == 0 || day == 4) << day;
    }
    EXPECT_EQ(std::tie(picker.startHour, picker.startMinute, picker.startIsPM), std::make_tuple(12, 0, false))
        << "midnight reads 12 AM";
    EXPECT_EQ(std::tie(picker.endHour, picker.endMinute, picker.endIsPM), std::make_tuple(6, 30, false));
}

TEST_F(RuleWizardFlowTest, ALogOutEndsAHalfMadeRuleAndTheNextSessionStartsAfresh)
{
    controller->addRule();
    controller->chooseRuleType(Wizard::CustomRuleType::keywords);
    controller->ruleTypeNext();
    wizard.setKeywordsSearchText(QStringLiteral("gamble"));
    scheduler.advance(Wizard::searchDebounce);
    wizard.selectKeywordSuggestionAt(0);
    controller->keywordsNext();
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    controller->dayTimePicker()->toggleDay(2);
    controller->dayTimePicker()->startHour = 9;

    controller->clearSessionState();

    EXPECT_EQ(kinds(flow), std::vector<PageKind> { PageKind::blockerMainPage });
    EXPECT_EQ(wizard.addCustomRuleType(), Wizard::CustomRuleType::appOrWebsites);
    EXPECT_TRUE(wizard.selectedKeywordsItems().empty());
    EXPECT_EQ(wizard.keywordsSearchText(), QString());
    EXPECT_EQ(wizard.whenToBlockType(), Wizard::WhenToBlockType::always);
    EXPECT_FALSE(wizard.isDayTimePickerPresented());
    EXPECT_FALSE(controller->dayTimePicker()->isDaySelected(2));
    EXPECT_EQ(controller->dayTimePicker()->startHour, 12);
}

TEST_F(RuleWizardFlowTest, ALimitBelowOneIsRefusedAndThePageStays)
{
    struct Case {
        Wizard::TriggerRyleType trigger;
        int attempts;
        int minutes;
        std::string_view message;
    };
    for (const Case& c :
        { Case { Wizard::TriggerRyleType::accessManyTimes, 0, 5, RuleWizardController::attemptsTooLowMessage },
            Case { Wizard::TriggerRyleType::accessManyTimes, -2, 5, RuleWizardController::attemptsTooLowMessage },
            Case { Wizard::TriggerRyleType::stayTooLong, 1, 0, RuleWizardController::minutesTooLowMessage } }) {
        SCOPED_TRACE(std::string(c.message));
        toTheConditionPage();
        wizard.setTriggerType(c.trigger);
        wizard.setOpenAppMaxAttempts(c.attempts);
        wizard.setTotalMinutesAllowed(c.minutes);
        service.clearRequests();

        await(controller->saveCustomTriggers());

        ASSERT_TRUE(wizard.error());
        EXPECT_EQ(wizard.error()->errorDescription(), std::string(c.message));
        EXPECT_TRUE(requestLines().empty());
        EXPECT_EQ(flow.depth(), 5);
        wizard.errorAlert()->setError(std::optional<LocalizedAlertError>());
    }
}

// A limit's sheet closed with Cancel (as Escape closes it) takes back the condition it chose: the
// condition chosen before stays, with its own limit, and "Next" saves that, never the limit shown
// in the sheet.
TEST_F(RuleWizardFlowTest, ALimitSheetCancelledLeavesTheConditionAsItWas)
{
    using Trigger = Wizard::TriggerRyleType;
    struct Case {
        const char* name;
        // The condition chosen before (a limit taken with OK for the limited ones).
        Trigger before;
        Trigger cancelled;
        std::string situation;
        int attempts;
        int minutes;
    };
    for (const Case& c :
        { Case { "a fresh rule, too many times", Trigger::access, Trigger::accessManyTimes, "openApps", 1, 5 },
            Case { "a fresh rule, too long", Trigger::access, Trigger::stayTooLong, "openApps", 1, 5 },
            Case { "3 times taken, too long", Trigger::accessManyTimes, Trigger::stayTooLong, "openAppTooManyTimes", 3,
                5 },
            Case { "3 times taken, times again", Trigger::accessManyTimes, Trigger::accessManyTimes,
                "openAppTooManyTimes", 3, 5 },
            Case { "40 minutes taken, too many times", Trigger::stayTooLong, Trigger::accessManyTimes, "inAppsTooLong",
                1, 40 } }) {
        SCOPED_TRACE(c.name);
        fill(kBothActive, {});
        toTheConditionPage();
        if (c.before == Trigger::accessManyTimes) {
            controller->chooseTrigger(Trigger::accessManyTimes);
            controller->numberOfTimesPicker()->setValue(3);
            ASSERT_TRUE(controller->numberOfTimesPicker()->accept());
        } else if (c.before == Trigger::stayTooLong) {
            controller->chooseTrigger(Trigger::stayTooLong);
            controller->durationPicker()->setMinute(40);
            ASSERT_TRUE(controller->durationPicker()->accept());
        }
        ASSERT_EQ(wizard.triggerType(), c.before);

        controller->chooseTrigger(c.cancelled);
        ASSERT_EQ(wizard.triggerType(), c.cancelled) << "the row is chosen while its sheet shows";
        if (c.cancelled == Trigger::accessManyTimes) {
            ASSERT_TRUE(wizard.isNumberOfTimesPickerPresented());
            controller->numberOfTimesPicker()->setValue(9);
            controller->numberOfTimesPicker()->cancel();
        } else {
            ASSERT_TRUE(wizard.isDurationPickerPresented());
            controller->durationPicker()->setHour(2);
            controller->durationPicker()->cancel();
        }
        EXPECT_FALSE(wizard.isNumberOfTimesPickerPresented() || wizard.isDurationPickerPresented());
        EXPECT_EQ(wizard.triggerType(), c.before) << "Cancel took the condition back";

        service.respond("POST", kAdd, { 500, "" });
        serveRefresh(kBothActive, {});
        service.clearRequests();
        await(controller->saveCustomTriggers());
        const auto body = bodyOf("POST", kAdd);
        EXPECT_EQ(body["situation"], c.situation);
        EXPECT_EQ(body["openAppMaxAttempts"], c.attempts);
        EXPECT_EQ(body["howLong"], c.minutes);
    }
}

TEST_F(RuleWizardFlowTest, AnEditSavedUnchangedSendsTheSameRuleBack)
{
    loadStore(waitConfig(60));
    // Several sites and applications, a name of its own, a limit and a window.
    const std::string rule
        = R"({"_id":"r1","trigger":{"_id":"w-r1","blocking":"","blockerData":"b",)"
          R"("trigger":{"_id":"t-r1","name":"Evenings","appNames":["Steam","Lutris"],)"
          R"("siteUrls":["social.com","b.com"],"siteUrlAliases":[],"appNameAliases":[]}},"howLong":0,)"
          R"("openedApp":{"_id":"o-1","maxAttempts":4,"currentAttempts":0},)"
          R"("situation":"openAppTooManyTimes","timeframe":"duringCertainTime","timeIntervals":)"
          R"([{"days":["friday","monday"],"startingAtTime":"2025-12-12T21:00:00.000Z",)"
          R"("untilTime":"2025-12-12T06:30:00.000Z"}]})";
    fill(kBothActive, { rule });
    const nlohmann::json stored = nlohmann::json::parse(rule);

    controller->editRule(QStringLiteral("r1"));
    EXPECT_EQ(flow.path().back(), (BlockerDestination { PageKind::selectAppsOrWebsitesPage, "r1" }));
    controller->pickerForward();
    controller->whenNext();
    await(controller->saveCustomTriggers());
    EXPECT_EQ(flow.depth(), 1);
    ASSERT_EQ(gate.size(), 1u);

    service.respond("POST", kEdit, { 200, "" });
    serveRefresh(kBothActive, { rule });
    runAfterWait();

    const auto body = bodyOf("POST", kEdit);
    EXPECT_EQ(body["_id"], "r1");
    EXPECT_EQ(body["trigger"]["name"], "Evenings") << "the rule keeps its own name";
    EXPECT_EQ(body["trigger"]["siteUrls"], stored["trigger"]["trigger"]["siteUrls"]);
    EXPECT_EQ(body["trigger"]["appNames"], stored["trigger"]["trigger"]["appNames"]);
    EXPECT_EQ(body["situation"], stored["situation"]);
    EXPECT_EQ(body["timeframe"], stored["timeframe"]);
    EXPECT_EQ(body["timeIntervals"], stored["timeIntervals"]);
    EXPECT_EQ(body["openAppMaxAttempts"], 4);
    EXPECT_EQ(body["howLong"], 0);
}

TEST_F(RuleWizardFlowTest, AnEditWhoseFirstItemChangedIsNamedAfterTheNewFirstItem)
{
    loadStore(waitConfig(60));
    fill(kBothActive,
        { switchedRuleJson("r1", "Evenings", R"(["social.com"])", R"("blocking":"","blockerData":"b","monitoring":"",)",
            R"(["Steam"])") });
    controller->editRule(QStringLiteral("r1"));
    wizard.removeSelectedItemAt(0);
    pick(QStringLiteral("news.org"));
    controller->pickerForward();
    controller->whenNext();
    await(controller->saveCustomTriggers());
    ASSERT_EQ(gate.size(), 1u);

    service.respond("POST", kEdit, { 200, "" });
    serveRefresh(kBothActive, {});
    runAfterWait();

    const auto body = bodyOf("POST", kEdit);
    EXPECT_EQ(body["trigger"]["name"], "Steam");
    EXPECT_EQ(body["trigger"]["siteUrls"], nlohmann::json::array({ "news.org" }));
    EXPECT_EQ(body["trigger"]["appNames"], nlohmann::json::array({ "Steam" }));
}

TEST_F(RuleWizardFlowTest, AnEditWithNothingSelectedStaysWithItsMessage)
{
    fill(kBothActive, { switchedRuleJson("r1", "social.com", R"(["social.com"])") });
    controller->editRule(QStringLiteral("r1"));
    wizard.removeSelectedItemAt(0);
    controller->whenNext();
    await(controller->saveCustomTriggers());
    ASSERT_TRUE(wizard.error());
    EXPECT_EQ(wizard.error()->errorDescription(), std::string(RuleWizardController::nothingSelectedMessage));
    EXPECT_TRUE(gate.empty());
    EXPECT_EQ(flow.depth(), 3);
}

} // namespace
} // namespace qst
