// The About menu: where its rows lead, the version line of this build, and how both guarded
// actions of the tab (log-out, deleting a device) reach the Safe Wall gate in each situation.

#include "YouTabTestSupport.h"

#include "Quellstay/SignIn/SupportMail.h"
#include "Quellstay/You/DataUseStrings.h"

#include "QSTNetwork/Bundle.h"
#include "QSTShared/SharedStrings.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace qst {
namespace {

using Kind = SafeWallCoordinator::Mode::Kind;

class AboutMenuTest : public test::YouTabTest {
protected:
    long warnings()
    {
        const auto lines = log.lines();
        return std::count(lines.begin(), lines.end(), "warning|Safewall config isn't available.");
    }
};

TEST_F(AboutMenuTest, RowsOpenTheMissionPageThePrivacyPolicyAndMailsToSupport)
{
    about.openMissionPage();
    about.openPrivacyPolicy();
    about.contactSupport();
    about.sendFeedback();
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://quellstay.com/ourmission")));
    EXPECT_EQ(opened[1].toString().toStdString(), std::string(SharedStrings::privacyURL));
    const std::vector<QString> subjects { QStringLiteral("Subject: QST Support: MacOS"),
        QStringLiteral("Subject: QST Feedback: MacOS") };
    for (std::size_t mail = 0; mail < 2; ++mail) {
        const QUrl& url = opened[2 + mail];
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(), QStringLiteral("support@quellstay.com"));
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subjects[mail]);
    }
    // A subject cannot add recipients or header fields to the mail.
    const QUrl crafted = SupportMail::url(QStringLiteral("Hi&cc=someone@example.com\r\nBcc: x@example.com"));
    const QUrlQuery query(crafted);
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("cc")));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
        QStringLiteral("Hi&cc=someone@example.com\r\nBcc: x@example.com"));
}

TEST_F(AboutMenuTest, TheVersionLineComesFromThisBuild)
{
    const AboutUsStrings strings = AboutUsStrings::youTab();
    EXPECT_EQ(strings.title, QStringLiteral("Version " QST_TEST_PROJECT_VERSION));
    EXPECT_EQ(strings.title.toStdString(), Bundle::main().versionLabel());
    EXPECT_EQ(strings.privacyPolicy(), QStringLiteral("Privacy Policy"));
    EXPECT_TRUE(strings.notice().endsWith(QStringLiteral("All Rights reserved")));
}

// Each guarded action of the tab, in each situation of the Safe Wall: which gate page opens (none
// at all without a configuration or before the main window has installed its gate), and that
// nothing is sent by the hand-over itself. Without a configuration the store is asked for it,
// and fetches it.
TEST_F(AboutMenuTest, GuardedActionsReachTheGateByTheUnlockRule)
{
    service.respond("GET", "/v1/devices/list/own",
        { 200, test::listJson({ test::deviceJson("rec-1", "d-1", "active", "web", "Browser") }) });
    test::await(devicesStore.reload());
    struct Action {
        const char* name;
        std::function<void()> run;
        std::function<bool()> isLoading;
    };
    const std::vector<Action> actions {
        { "log-out", [&] { test::await(about.logout()); }, [&] { return about.isLoading(); } },
        { "device deletion", [&] { test::await(devices.deleteDevice(devices.rows().devices()[0])); },
            [&] { return devices.isLoading(); } },
    };
    struct Situation {
        const char* unlockRule; // none: no configuration loaded
        bool gateInstalled;
        std::optional<Kind> handedOver;
        bool warns;
    };
    const std::vector<Situation> situations {
        { "timePassed", true, Kind::timer, false },
        { "partnerApprove", true, Kind::requestApproval, false },
        { "selfAccountable", true, Kind::configureFromSettings, false },
        { nullptr, true, std::nullopt, true },
        { "timePassed", false, std::nullopt, false },
    };
    for (const Action& action : actions) {
        for (const Situation& situation : situations) {
            SCOPED_TRACE(std::string(action.name) + " " + (situation.unlockRule ? situation.unlockRule : "none")
                + (situation.gateInstalled ? "" : " without a gate"));
            if (situation.unlockRule) {
                loadSafeWall(situation.unlockRule);
            } else {
                safeWallStore.setSafeWallConfig(std::nullopt);
            }
            std::vector<Kind> handed;
            SafeWallGateHandler handler = [&](SafeWallCoordinator::Mode mode) { handed.push_back(mode.kind()); };
            about.navigateToSafeWall = situation.gateInstalled ? handler : SafeWallGateHandler();
            devices.navigateToSafeWall = about.navigateToSafeWall;
            const long warningsBefore = warnings();
            service.clearRequests();

            action.run();
            EXPECT_EQ(
                handed, situation.handedOver ? std::vector<Kind> { *situation.handedOver } : std::vector<Kind> {});
            EXPECT_EQ(warnings() - warningsBefore, situation.warns ? 1 : 0);
            EXPECT_FALSE(action.isLoading());
            ASSERT_TRUE(test::waitUntil([&] { return !safeWallStore.isLoading(); }));
            test::drainEvents();
            const std::vector<std::string> fetched { "GET /trigger-blocker/configs", "GET /partner-notification" };
            EXPECT_EQ(requestLines(), situation.unlockRule ? std::vector<std::string> {} : fetched);
        }
    }
}

TEST(YouTabTexts, TheDataUseTextsAreTheFifteenParagraphsInPageOrder)
{
    const DataUseStrings strings;
    const auto paragraphs = strings.paragraphs();
    ASSERT_EQ(paragraphs.size(), 15u);
    EXPECT_EQ(strings.screenTitle, QStringLiteral("Data Use"));
    EXPECT_EQ(paragraphs.front().first, QStringLiteral("Why Statement"));
    EXPECT_EQ(paragraphs.front().second,
        QStringLiteral("We’ll periodically remind you and your Accountability Partners of your ‘Why Statement’ to "
                       "motivate you and encourage you to keep fighting for life change."));
    EXPECT_EQ(paragraphs[5].first, QStringLiteral("Your Journey"));
    EXPECT_TRUE(paragraphs[5].second.contains(QStringLiteral("everyone’s journey")));
    EXPECT_EQ(paragraphs[10].second.left(44), QStringLiteral("Identifying websites and/or apps are central"));
    EXPECT_TRUE(paragraphs[10].second.contains(QStringLiteral("you’re building")));
    EXPECT_EQ(paragraphs.back().first, QStringLiteral("Usage Statistics"));
}

} // namespace
} // namespace qst
