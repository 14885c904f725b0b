// The Safe Wall settings model against a repository that behaves like the service: what each
// save sends, when it must pass the gate first, and how the model follows the store.

#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/SafeWall/WaitTimeOptionsModel.h"

#include "SafeWallTestSupport.h"

#include "QSTNetwork/URLError.h"
#include "QSTShared/Json.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using Mode = SafeWallCoordinator::Mode;
using UnlockRule = SafeWallConfig::UnlockRule;
using SettingsMode = ConfigureSafeWallViewModel::Mode;

QString configMessage(std::string_view text)
{
    return SafeWallMessages::text(text);
}

class ConfigureSafeWallViewModelTest : public test::SafeWallTest {
protected:
    std::vector<Mode> handedToTheGate;

    std::unique_ptr<ConfigureSafeWallViewModel> makeModel(SettingsMode selected = SettingsMode::fortress)
    {
        auto model = std::make_unique<ConfigureSafeWallViewModel>(
            store, safeWallRepository, userRepository, ConfigureSafeWallViewModel::SafeWallMode::settings, selected);
        model->navigateToSafeWall = [this](Mode mode) { handedToTheGate.push_back(std::move(mode)); };
        return model;
    }

    // Saves and waits until the save has run its course (a banner, an error, or a gate).
    void saveAndSettle(ConfigureSafeWallViewModel& model, std::int64_t waitTime, bool isFortress)
    {
        const std::size_t gates = handedToTheGate.size();
        model.clearBanner();
        model.clearError();
        model.save(waitTime, isFortress);
        ASSERT_TRUE(test::waitUntil([&] {
            return !model.isLoading()
                && (model.bannerData() || !model.error().isEmpty() || handedToTheGate.size() > gates);
        }));
    }

    static std::string bannerDetail(const ConfigureSafeWallViewModel& model)
    {
        if (!model.bannerData()) {
            return "(no banner)";
        }
        EXPECT_EQ(model.bannerData()->type, BannerType::success);
        EXPECT_FALSE(model.bannerData()->title.has_value());
        return model.bannerData()->detail;
    }

    std::vector<std::string> calls() const
    {
        std::vector<std::string> lines;
        for (const auto& call : safeWallRepository.calls) {
            std::string line = call.method + " " + std::string(enumText(call.unlockRule));
            line += call.waitTime ? " " + std::to_string(*call.waitTime) : " -";
            if (call.approval) {
                line += " with approval";
            }
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(ConfigureSafeWallViewModelTest, TheFirstSaveCreatesAndRefreshesSoTheNextUpdates)
{
    loadStore(std::nullopt, { test::partnerJson("p-1", "Ann") });
    auto model = makeModel();
    EXPECT_FALSE(model->safeWallConfig().has_value());
    EXPECT_TRUE(model->hasPartners());
    EXPECT_EQ(model->selectedMode(), SettingsMode::fortress);

    saveAndSettle(*model, 180, false);
    EXPECT_EQ(calls(), std::vector<std::string> { "create timePassed 180" });
    EXPECT_EQ(bannerDetail(*model), SafeWallMessages::settingsUpdated);
    ASSERT_TRUE(store.safeWallConfig().has_value()) << "the store was refreshed after the create";
    ASSERT_TRUE(model->safeWallConfig().has_value());
    EXPECT_EQ(model->selectedMode(), SettingsMode::guarded);
    EXPECT_EQ(model->selectedTime(), 180);

    saveAndSettle(*model, 360, false);
    EXPECT_EQ(calls(), (std::vector<std::string> { "create timePassed 180", "update timePassed 360" }));
    EXPECT_TRUE(handedToTheGate.empty());
}

TEST_F(ConfigureSafeWallViewModelTest, UnderMakeMeWaitAChangeThatWeakensTheGatePassesIt)
{
    struct Row {
        const char* name;
        std::int64_t waitTime;
        bool isFortress;
        std::optional<std::string> sentAtOnce; // none: handed to the gate
    };
    const Row rows[] {
        { "a longer wait", 720, false, "update timePassed 720" },
        { "the same wait", 360, false, "update timePassed 360" },
        { "partner approval", 0, true, "update partnerApprove -" },
        { "a shorter wait", 60, false, std::nullopt },
        { "no wait", 0, false, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        loadStore(test::waitConfig(360), { test::partnerJson("p-1", "Ann") });
        safeWallRepository.calls.clear();
        handedToTheGate.clear();
        auto model = makeModel();
        saveAndSettle(*model, row.waitTime, row.isFortress);
        if (row.sentAtOnce) {
            EXPECT_EQ(calls(), std::vector<std::string> { *row.sentAtOnce });
            EXPECT_EQ(bannerDetail(*model), SafeWallMessages::settingsUpdated);
            EXPECT_TRUE(handedToTheGate.empty());
            continue;
        }
        EXPECT_TRUE(calls().empty()) << "nothing is sent before the wait";
        ASSERT_EQ(handedToTheGate.size(), 1u);
        const Mode& mode = handedToTheGate[0];
        ASSERT_EQ(mode.kind(), Mode::Kind::timer);
        EXPECT_EQ(mode.timerConfig()->waitTime, 360) << "the wait in force";
        ASSERT_TRUE(mode.timerRecord()->has_value()) << "the change is kept across restarts";
        EXPECT_EQ((*mode.timerRecord())->kind, "safeWallSettings");
        EXPECT_EQ(
            (*mode.timerRecord())->arguments, (Json { { "unlockRule", "timePassed" }, { "waitTime", row.waitTime } }));

        test::await((*mode.timerAction())());
        EXPECT_EQ(calls(), std::vector<std::string> { "update timePassed " + std::to_string(row.waitTime) });
        EXPECT_EQ(store.safeWallConfig()->waitTime, row.waitTime) << "the store was refreshed";
    }
}

TEST_F(ConfigureSafeWallViewModelTest, UnderPartnerApprovalEveryChangeGoesToThePartner)
{
    loadStore(
        SafeWallConfig("sw-1", UnlockRule::partnerApprove, std::nullopt, "p-1"), { test::partnerJson("p-1", "Ann") });
    auto model = makeModel(SettingsMode::guarded);
    EXPECT_EQ(model->selectedMode(), SettingsMode::fortress);
    model->save(720, false);
    test::drainEvents();
    EXPECT_TRUE(calls().empty());
    ASSERT_EQ(handedToTheGate.size(), 1u);
    ASSERT_EQ(handedToTheGate[0].kind(), Mode::Kind::requestApproval);
    EXPECT_FALSE(model->isLoading());

    const SafeWallApprovalRequest request("reason", Recipient { "p-1@example.com", "Ann", "", "p-1" });
    test::await((*handedToTheGate[0].approvalAction())(request));
    ASSERT_EQ(calls(), std::vector<std::string> { "update timePassed 720 with approval" });
    EXPECT_EQ(safeWallRepository.calls[0].approval, request);
    EXPECT_EQ(model->selectedMode(), SettingsMode::guarded) << "reloaded from the refreshed store";
    EXPECT_EQ(model->selectedTime(), 720);
    EXPECT_FALSE(model->bannerData().has_value()) << "no banner on this road";

    // Without a gate installed nothing happens.
    model->navigateToSafeWall = nullptr;
    model->save(60, false);
    test::drainEvents();
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_TRUE(log.contains("warning|The Safe Wall gate isn't installed: the settings change is dropped."));
}

TEST_F(ConfigureSafeWallViewModelTest, WithoutAPartnerApprovalIsNeverSent)
{
    loadStore(test::waitConfig(60));
    auto model = makeModel(SettingsMode::fortress);
    EXPECT_FALSE(model->hasPartners());
    EXPECT_EQ(model->selectedMode(), SettingsMode::guarded) << "the other choice stands selected";

    saveAndSettle(*model, 0, true);
    EXPECT_EQ(model->error(), configMessage(SafeWallMessages::noPartnerForApproval));
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(handedToTheGate.empty());

    // Nor on a new account without a configuration.
    loadStore(std::nullopt);
    store.setSafeWallConfig(std::nullopt);
    auto fresh = makeModel(SettingsMode::fortress);
    EXPECT_EQ(fresh->selectedMode(), SettingsMode::guarded);
    fresh->setSelectedMode(SettingsMode::fortress);
    fresh->saveSelection();
    test::drainEvents();
    EXPECT_EQ(fresh->error(), configMessage(SafeWallMessages::noPartnerForApproval));
    EXPECT_TRUE(calls().empty());
}

TEST_F(ConfigureSafeWallViewModelTest, ASelfAccountableUserChangesTheSettingsAtOnce)
{
    loadStore(
        SafeWallConfig("sw-1", UnlockRule::selfAccountable, 60, std::nullopt), { test::partnerJson("p-1", "Ann") });
    auto model = makeModel(SettingsMode::fortress);
    EXPECT_EQ(model->selectedMode(), SettingsMode::fortress) << "the rule leaves the selection as it was";
    EXPECT_EQ(model->selectedTime(), 60);
    saveAndSettle(*model, 180, false);
    EXPECT_EQ(calls(), std::vector<std::string> { "update timePassed 180" });
}

TEST_F(ConfigureSafeWallViewModelTest, FailuresShowAsAlerts)
{
    loadStore(test::waitConfig(60), { test::partnerJson("p-1", "Ann") });
    auto model = makeModel();
    safeWallRepository.failures.push_back(
        std::make_exception_ptr(SessionError::serverError("Oops something happened")));
    saveAndSettle(*model, 180, false);
    EXPECT_EQ(model->error(), QStringLiteral("Oops something happened"));
    EXPECT_FALSE(model->bannerData().has_value());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->selectedTime(), 60) << "nothing reloaded";

    // An answer that could not be read says so in the application's words, not the decoder's.
    safeWallRepository.failures.push_back(
        std::make_exception_ptr(JsonDecodeError("safeWall.unlockRule", "unknown case \"sometimes\"")));
    saveAndSettle(*model, 180, false);
    EXPECT_EQ(model->error(), QString::fromUtf8(URLError::kUnreadableAnswerText));

    // An error that does not describe itself shows nothing and clears the earlier alert.
    safeWallRepository.failures.push_back(std::make_exception_ptr(42));
    model->save(180, false);
    ASSERT_TRUE(test::waitUntil([&] { return model->error().isEmpty() && !model->isLoading(); }));
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(ConfigureSafeWallViewModelTest, FollowsTheStore)
{
    loadStore(test::waitConfig(45), { test::partnerJson("p-1", "Ann"), test::partnerJson("p-2", "Bo") });
    auto model = makeModel();
    EXPECT_EQ(model->selectedMode(), SettingsMode::guarded);
    EXPECT_EQ(model->selectedTime(), 45);
    EXPECT_EQ(model->selectedTimeText(), QStringLiteral("45 minutes")) << "the real wait, not \"6 hours\"";
    ASSERT_EQ(model->apList().size(), 2u);
    EXPECT_EQ(model->apList()[1].fullName, "Bo");

    // A short wait is shown as it is; no wait (as partner approval stores it) leaves the time alone.
    store.setSafeWallConfig(test::waitConfig(30));
    EXPECT_EQ(model->selectedTimeText(), QStringLiteral("30 minutes"));
    store.setSafeWallConfig(test::waitConfig(0));
    EXPECT_EQ(model->selectedTime(), 30);

    // After log-out the model keeps its copy.
    store.setSafeWallConfig(std::nullopt);
    test::drainEvents();
    EXPECT_TRUE(model->safeWallConfig().has_value());
    EXPECT_EQ(model->selectedMode(), SettingsMode::guarded);

    // The page's list of wait times, with the wait set now (30 minutes) among them.
    QAbstractItemModel* times = model->waitTimes();
    ASSERT_EQ(times->rowCount(), 4);
    EXPECT_EQ(times->index(0, 0).data(WaitTimeOptionsModel::textRole).toString(), QStringLiteral("30 minutes"));
    model->chooseWaitTime(3);
    EXPECT_EQ(model->selectedTime(), 360);
    EXPECT_EQ(model->selectedTimeText(), QStringLiteral("6 hours"));
    model->chooseWaitTime(7);
    EXPECT_EQ(model->selectedTime(), 360);

    EXPECT_EQ(ConfigureSafeWallViewModel::rawValue(SettingsMode::fortress), QStringLiteral("Approval from partner"));
    EXPECT_EQ(ConfigureSafeWallViewModel::modeFromRawValue(QStringLiteral("Make me wait")), SettingsMode::guarded);
    EXPECT_FALSE(ConfigureSafeWallViewModel::modeFromRawValue(QStringLiteral("make me wait")).has_value());
}

} // namespace
} // namespace qst
