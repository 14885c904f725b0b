// The configuration that a launch keeps on disk protects the next launch while the service is
// down, however large the account's configuration is.

#include "ScenarioFixture.h"

#include "X11TestClient.h"

#include <QFileInfo>

#include <cstdio>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

class KeptConfigurationScenario : public Scenario {
protected:
    // The person blocks the pad application (on another device).
    void blockThePad()
    {
        writeDesktopEntry(QStringLiteral("qst-e2e-pad"),
            "[Desktop Entry]\nType=Application\nName=E2E Pad\nStartupWMClass=QstE2ePad\nExec=/opt/qst-e2e/pad\n");
        storeDemoSession();
        const auto added = serviceCall("POST", "/trigger-blocks/add-trigger-block",
            Json { { "triggers",
                       Json::array({ Json { { "name", "E2E Pad" }, { "appNames", Json::array({ "E2E Pad" }) },
                           { "siteUrls", Json::array() }, { "siteUrlAliases", Json::array() },
                           { "appNameAliases", Json::array() } } }) },
                { "howLong", 0 }, { "situation", "openApps" }, { "timeframe", "anytime" },
                { "timeIntervals", Json::array() } });
        ASSERT_EQ(added.status, 201) << added.body;
        const Json rule = Json::parse(added.body).at(0);
        const auto switched = serviceCall("PATCH",
            "/trigger-blocker/custom/trigger/appsAndWebsites/" + rule.at("_id").get<std::string>() + "/"
                + rule.at("trigger").at("trigger").at("_id").get<std::string>(),
            Json { { "blocking", true } });
        ASSERT_LT(switched.status, 300) << switched.body;
    }

    // The service's default trigger words, with 20,000 more of 500 characters each: more than
    // 10 MB kept (as many more words of the usual length take, which the sanitized application
    // would take minutes to read, write and read back).
    void serveManyDefaultWords()
    {
        Json words = Json::array();
        for (int i = 0; i < 20'000; ++i) {
            char id[25];
            std::snprintf(id, sizeof id, "65f0%020d", i);
            const std::string word = "qxword" + std::to_string(i) + " ";
            std::string text;
            while (text.size() + word.size() <= 500) {
                text += word;
            }
            words.push_back(Json { { "_id", id }, { "word", text } });
        }
        for (const char* word : { "nsfw", "xxx", "explicit content", "adult video", "camgirl" }) {
            words.push_back(Json { { "_id", std::string("65f1") + word }, { "word", word } });
        }
        server->respond("GET", "/triggerWords/blocking", dev::LoopbackService::Response { .body = words.dump() });
    }

    QString keptFile() const { return app.dataHome() + QStringLiteral("/Quellstay/protection-config.json"); }
};

TEST_F(KeptConfigurationScenario, ALargeKeptConfigurationProtectsALaunchWithTheServiceDown)
{
    ASSERT_NO_FATAL_FAILURE(blockThePad());
    serveManyDefaultWords();
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(keptFile()).size() > 10 * 1000 * 1000; }, kWindowBound, appRunning))
        << "the configuration was not kept" << failureContext();
    ASSERT_TRUE(app.terminate(5000).has_value());

    serviceDown();
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSplashTitle); }, kWindowBound, appRunning)) << failureContext();

    // Protection holds on the kept rules: the ruled application is shielded, and the kept file
    // stays where it is, for the next launch.
    auto pad = X11TestClient::testWindow({ QStringLiteral("--class"), QStringLiteral("qstE2ePad,QstE2ePad"),
                                             QStringLiteral("--geometry"), QStringLiteral("520x420+180+140") },
        probe);
    ASSERT_TRUE(pad) << "the test window did not come up";
    ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == pad->window(); }));
    const QRect frame = *probe.outerFrame(pad->window());
    ASSERT_TRUE(waitUntil([&] { return app.windowCovering(probe, frame).has_value(); }, 60s, appRunning))
        << "no shield over the ruled application while the service is down" << failureContext();
    EXPECT_TRUE(QFileInfo::exists(keptFile()));
    EXPECT_FALSE(QFileInfo::exists(keptFile() + QStringLiteral(".unusable")));
}

} // namespace
} // namespace qst::test
