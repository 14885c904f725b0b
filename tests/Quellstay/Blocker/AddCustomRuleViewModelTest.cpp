#include "Quellstay/Blocker/AddCustomRuleViewModel.h"

#include "Quellstay/Stores/AppsInfoStore.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include "QSTNetwork/NetworkClient.h"
#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"
#include "QSTShared/Json.h"

#include "ManualScheduler.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using namespace std::chrono_literals;
using Wizard = AddCustomRuleViewModel;

class AddCustomRuleViewModelTest : public ::testing::Test {
protected:
    AppsInfoStore apps { nullptr };
    test::ManualScheduler scheduler;
    Wizard wizard { apps, scheduler };

    void SetUp() override
    {
        const AppIcon icon(QStringLiteral("/icons/facetime.png"));
        apps.setInstalledApps(
            { AppInfo("org.fb.tools", std::nullopt, "Facebook Tools"), AppInfo("org.surface", std::nullopt, "Surface"),
                AppInfo("org.facetime", icon, "FaceTime"), AppInfo("com.valve.steam", std::nullopt, "Steam") });
    }

    std::vector<std::string> suggestionTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& item : wizard.suggestionItems()) {
            titles.push_back(SuggestionListModel::title(item).toStdString());
        }
        return titles;
    }

    void type(const QString& text)
    {
        wizard.setSearchText(text);
        scheduler.advance(Wizard::searchDebounce);
    }
};

TEST_F(AddCustomRuleViewModelTest, SuggestionsFollowTheLastKeystrokeHalfASecondLater)
{
    for (const QString& text : { QStringLiteral("F"), QStringLiteral("Fa"), QStringLiteral("Fac") }) {
        wizard.setSearchText(text);
        scheduler.advance(200ms);
    }
    wizard.setSearchText(QStringLiteral("Face"));
    scheduler.advance(499ms);
    EXPECT_TRUE(wizard.suggestionItems().empty());
    scheduler.advance(1ms);

    // The website first, then the applications by name prefix in catalogue order.
    EXPECT_EQ(suggestionTitles(), (std::vector<std::string> { "face.com", "Facebook Tools", "FaceTime" }));
    const auto& items = wizard.suggestionItems();
    EXPECT_EQ(items[0].type, SuggestionTypeEnum::website("SuggestionItemWeb"));
    EXPECT_EQ(items[1].type, SuggestionTypeEnum::app("SuggestionItemApp"));
    EXPECT_EQ(items[2].type, SuggestionTypeEnum::app("")) << "an application with its own icon shows it";
}

TEST_F(AddCustomRuleViewModelTest, TheWebsiteSuggestionIsAValidHostOrNone)
{
    const std::vector<std::pair<QString, std::optional<std::string>>> cases {
        { QStringLiteral("news.org"), "news.org" },
        { QStringLiteral("a.b"), "a.b" },
        { QStringLiteral("HTTPS://Example.COM/Path"), "example.com/path" },
        { QStringLiteral("stea"), "stea.com" },
        { QStringLiteral("a\"b"), std::nullopt },
        { QStringLiteral("two words"), std::nullopt },
        { QStringLiteral("a..b"), std::nullopt },
        { QStringLiteral("-bad.com"), std::nullopt },
    };
    for (const auto& [text, expected] : cases) {
        type(text);
        const auto& items = wizard.suggestionItems();
        const bool hasWebsite = !items.empty() && items[0].type.kind == SuggestionTypeEnum::Case::website;
        ASSERT_EQ(hasWebsite, expected.has_value()) << text.toStdString();
        if (expected) {
            EXPECT_EQ(items[0].websiteURL, expected) << text.toStdString();
        }
    }
    type(QString());
    EXPECT_TRUE(wizard.suggestionItems().empty());
}

TEST_F(AddCustomRuleViewModelTest, AnUnchangedTextPassesNothingOn)
{
    type(QStringLiteral("ste"));
    ASSERT_EQ(suggestionTitles(), (std::vector<std::string> { "ste.com", "Steam" }));
    const QUuid shown = wizard.suggestionItems()[0].id;

    wizard.setSearchText(QStringLiteral("stea"));
    scheduler.advance(100ms);
    type(QStringLiteral("ste"));
    EXPECT_EQ(wizard.suggestionItems()[0].id, shown) << "the suggestions shown stay as they were";
}

TEST_F(AddCustomRuleViewModelTest, KeywordSuggestionIsTheTrimmedLowerCasedWord)
{
    const std::vector<std::pair<QString, std::optional<std::string>>> cases {
        { QStringLiteral("Adult"), "adult" },
        { QStringLiteral("  Hot Stuff "), "hot stuff" },
        { QStringLiteral("   "), std::nullopt },
        { QString(100, QLatin1Char('k')), std::string(100, 'k') },
        { QString(101, QLatin1Char('k')), std::nullopt },
    };
    for (const auto& [text, expected] : cases) {
        wizard.setKeywordsSearchText(text);
        scheduler.advance(Wizard::searchDebounce);
        const auto& items = wizard.keywordsSuggestionItems();
        ASSERT_EQ(items.size(), expected ? 1u : 0u) << text.toStdString();
        if (expected) {
            EXPECT_EQ(items[0].keyword, expected);
            EXPECT_EQ(items[0].type, SuggestionTypeEnum::keyword("keywords-icon"));
        }
    }
}

TEST_F(AddCustomRuleViewModelTest, ChoosingKeepsOneOfEachAndClearsTheSearch)
{
    type(QStringLiteral("face"));
    wizard.selectSuggestionAt(0);
    EXPECT_TRUE(wizard.searchText().isEmpty());
    EXPECT_TRUE(wizard.suggestionItems().empty());
    scheduler.advance(Wizard::searchDebounce);
    EXPECT_TRUE(wizard.suggestionItems().empty());

    type(QStringLiteral("face"));
    wizard.selectSuggestionAt(0);
    ASSERT_EQ(wizard.selectedItems().size(), 1u);
    EXPECT_EQ(wizard.selectedItems()[0].websiteURL, "face.com");

    wizard.removeSelectedItemAt(0);
    EXPECT_TRUE(wizard.selectedItems().empty());
}

TEST_F(AddCustomRuleViewModelTest, CanProceedDependsOnTheRuleTypeAndTheChoice)
{
    struct Case {
        Wizard::CustomRuleType type;
        bool blockEverywhere;
        std::vector<AppOrWebsiteSuggestionItem> selected;
        bool expected;
    };
    const std::vector<Case> cases {
        { Wizard::CustomRuleType::appOrWebsites, false, {}, false },
        { Wizard::CustomRuleType::appOrWebsites, false, { Wizard::websiteItem("a.com") }, true },
        { Wizard::CustomRuleType::keywords, true, {}, true },
        { Wizard::CustomRuleType::keywords, false, {}, false },
        { Wizard::CustomRuleType::keywords, false, { Wizard::keywordItem("x") }, false },
        { Wizard::CustomRuleType::keywords, false, { Wizard::websiteItem("a.com") }, true },
    };
    for (const Case& c : cases) {
        wizard.reset();
        wizard.setAddCustomRuleType(c.type);
        wizard.setBlockEverywhere(c.blockEverywhere);
        for (const auto& item : c.selected) {
            wizard.selectSuggestion(item);
        }
        EXPECT_EQ(wizard.canProceed(), c.expected) << &c - cases.data();
    }
}

TEST_F(AddCustomRuleViewModelTest, ResetRestoresTheDefaultsButKeepsTheRuleType)
{
    wizard.setAddCustomRuleType(Wizard::CustomRuleType::keywords);
    wizard.setOpenAppMaxAttempts(4);
    wizard.setTotalMinutesAllowed(30);
    wizard.setTriggerTimeInterval(TriggerTimeInterval { { "monday" }, "s", "u" });
    wizard.setWhenToBlockType(Wizard::WhenToBlockType::certainTimes);
    wizard.setTriggerType(Wizard::TriggerRyleType::stayTooLong);
    wizard.setBlockEverywhere(true);
    wizard.selectKeywordSuggestion(Wizard::keywordItem("x"));
    wizard.setIsDurationPickerPresented(true);

    wizard.reset();

    EXPECT_EQ(wizard.addCustomRuleType(), Wizard::CustomRuleType::keywords);
    EXPECT_EQ(wizard.openAppMaxAttempts(), 1);
    EXPECT_EQ(wizard.totalMinutesAllowed(), 5);
    EXPECT_FALSE(wizard.triggerTimeInterval());
    EXPECT_EQ(wizard.whenToBlockType(), Wizard::WhenToBlockType::always);
    EXPECT_EQ(wizard.triggerType(), Wizard::TriggerRyleType::access);
    EXPECT_FALSE(wizard.blockEverywhere());
    EXPECT_TRUE(wizard.selectedKeywordsItems().empty());
    EXPECT_TRUE(wizard.isDurationPickerPresented()) << "the sheets are the pages' business";
}

class LoadRuleForEditTest : public AddCustomRuleViewModelTest {
protected:
    NetworkClient client;
    BlockerRepository blockerRepository { client };
    TriggerBlocksRepository triggersRepository { client };
    BlockerConfigStore store { blockerRepository, triggersRepository };

    void SetUp() override
    {
        AddCustomRuleViewModelTest::SetUp();
        store.setCustomTriggers(SharedList(decodeJson<std::vector<TriggerBlockModel>>(parseJson(std::string_view(R"([
            {"_id":"r1","trigger":{"_id":"w1","trigger":{"_id":"t1","name":"Mixed","appNames":["steam","Gone"],
             "siteUrls":["a.com","b.com"],"siteUrlAliases":[],"appNameAliases":[]}},
             "howLong":45,"situation":"openAppTooManyTimes","timeframe":"duringCertainTime",
             "openedApp":{"_id":"o1","maxAttempts":3,"currentAttempts":0},
             "timeIntervals":[{"days":["friday"],"startingAtTime":"2025-12-12T09:00:00.000Z",
             "untilTime":"2025-12-12T17:00:00.000Z"}]},
            {"_id":"r2","trigger":{"_id":"w2","trigger":{"_id":"t2","name":"Empty","appNames":[""],"siteUrls":[],
             "siteUrlAliases":[],"appNameAliases":[]}},"howLong":0,"situation":"openApps","timeframe":"anytime"}
        ])")))));
    }
};

TEST_F(LoadRuleForEditTest, LoadsTheWholeRuleSoThatAnUnchangedSaveSendsItBack)
{
    wizard.loadRuleForEdit(std::string("r1"), store);

    EXPECT_EQ(wizard.triggerBlockIdPendingEdit(), "r1");
    const auto& items = wizard.selectedItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].websiteURL, "a.com");
    EXPECT_EQ(items[1].websiteURL, "b.com");
    ASSERT_TRUE(items[2].appInfo);
    EXPECT_EQ(items[2].appInfo->bundleId, "com.valve.steam") << "matched in the catalogue";
    ASSERT_TRUE(items[3].appInfo);
    EXPECT_EQ(items[3].appInfo->name, "Gone") << "an application no longer installed is kept";
    EXPECT_EQ(wizard.triggerType(), Wizard::TriggerRyleType::accessManyTimes);
    EXPECT_EQ(wizard.whenToBlockType(), Wizard::WhenToBlockType::certainTimes);
    EXPECT_EQ(wizard.openAppMaxAttempts(), 3);
    EXPECT_EQ(wizard.totalMinutesAllowed(), 45);
    ASSERT_TRUE(wizard.triggerTimeInterval());
    EXPECT_EQ(wizard.triggerTimeInterval()->days, std::vector<std::string> { "friday" });
    EXPECT_FALSE(wizard.error());
}

TEST_F(LoadRuleForEditTest, WithoutAnIdOrARuleNothingIsLoaded)
{
    wizard.selectSuggestion(Wizard::websiteItem("kept.com"));
    wizard.loadRuleForEdit(std::nullopt, store);
    EXPECT_EQ(wizard.selectedItems().size(), 1u) << "no id changes nothing";

    wizard.loadRuleForEdit(std::string("missing"), store);
    EXPECT_TRUE(wizard.selectedItems().empty());
    EXPECT_FALSE(wizard.triggerBlockIdPendingEdit());
    ASSERT_TRUE(wizard.error());
    EXPECT_EQ(wizard.error()->errorDescription(), "Unable to find custom rule to edit.");

    wizard.errorAlert()->dismiss();
    wizard.loadRuleForEdit(std::string("r2"), store);
    EXPECT_TRUE(wizard.selectedItems().empty()) << "an empty application name selects nothing";
    EXPECT_EQ(wizard.triggerBlockIdPendingEdit(), "r2");
    EXPECT_FALSE(wizard.error());
}

// Down and Up from the field walk the suggestions: Down stops at the last, Up from the first
// comes back to the field (none); a new list, or the highlighted row's removal, highlights none.
TEST(SuggestionListKeys, DownAndUpWalkTheRowsWithinTheList)
{
    struct Case {
        int rows;
        std::string keys; // 'd' Down, 'u' Up
        int highlighted;
    };
    const Case cases[] = {
        { 3, "", -1 },
        { 3, "d", 0 },
        { 3, "ddd", 2 },
        { 3, "ddddd", 2 },
        { 3, "ddu", 0 },
        { 3, "du", -1 },
        { 3, "uu", -1 },
        { 3, "uud", 0 },
        { 0, "d", -1 },
        { 1, "dd", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, keys " + c.keys);
        SuggestionListModel list;
        std::vector<AppOrWebsiteSuggestionItem> items;
        for (int row = 0; row < c.rows; ++row) {
            items.push_back(Wizard::websiteItem("site" + std::to_string(row) + ".com"));
        }
        list.replace(std::move(items));
        for (const char key : c.keys) {
            key == 'd' ? list.highlightNext() : list.highlightPrevious();
        }
        EXPECT_EQ(list.highlightedRow(), c.highlighted);
    }

    SuggestionListModel list;
    list.replace({ Wizard::websiteItem("a.com"), Wizard::websiteItem("b.com"), Wizard::websiteItem("c.com") });
    list.setHighlightedRow(2);
    list.removeAt(0);
    EXPECT_EQ(list.highlightedRow(), 1) << "the highlight stays on its item";
    list.removeAt(1);
    EXPECT_EQ(list.highlightedRow(), -1) << "the highlighted item went";
    list.setHighlightedRow(0);
    list.replace({ Wizard::websiteItem("d.com") });
    EXPECT_EQ(list.highlightedRow(), -1) << "a new list highlights none";
    list.setHighlightedRow(5);
    EXPECT_EQ(list.highlightedRow(), -1);
}

TEST(AddCustomRuleViewModelMapping, WizardChoicesMapToTheServiceValuesAndBack)
{
    EXPECT_EQ(Wizard::situation(Wizard::TriggerRyleType::stayTooLong), SituationEnum::inAppsTooLong);
    EXPECT_EQ(Wizard::situation(Wizard::TriggerRyleType::accessManyTimes), SituationEnum::openAppTooManyTimes);
    EXPECT_EQ(Wizard::timeframe(Wizard::WhenToBlockType::certainTimes), TimeframeEnum::duringCertainTime);
    for (const auto type : { Wizard::TriggerRyleType::access, Wizard::TriggerRyleType::stayTooLong,
             Wizard::TriggerRyleType::accessManyTimes }) {
        EXPECT_EQ(Wizard::triggerType(Wizard::situation(type)), type);
    }
}

} // namespace
} // namespace qst
