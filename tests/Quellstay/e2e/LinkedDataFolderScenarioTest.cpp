// The data folder is a symbolic link to a folder of the person's elsewhere (a dotfiles manager, a
// folder moved to another disk): everything is kept through it, as in a folder of its own.

#include "ReportScenario.h"

#include "X11TestClient.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

class LinkedDataFolder : public ReportScenario {
protected:
    void SetUp() override
    {
        ReportScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(elsewhere.isValid());
        ASSERT_TRUE(QDir().mkpath(moved()));
        ASSERT_TRUE(QDir().mkpath(app.dataHome()));
        ASSERT_TRUE(QFile::link(moved(), dataFolder()));
    }

    // The folder that the link names.
    QString moved() const { return elsewhere.filePath(QStringLiteral("Quellstay")); }
    bool keptThere(const QString& name) const { return QFileInfo(QDir(moved()).filePath(name)).isFile(); }
    qsizetype journalParts() const
    {
        return QDir(moved()).entryList({ QStringLiteral("activity-reports.journal.*") }, QDir::Files).size();
    }

    QTemporaryDir elsewhere;
};

TEST_F(LinkedDataFolder, EverythingIsKeptThroughTheLinkAndALaunchWithoutTheServiceProtects)
{
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    // The ruled application: shielded, counted in the usage history, reported twice (two windows).
    {
        const auto first = shieldedPad(QStringLiteral("520x420+180+140"));
        ASSERT_TRUE(first);
        ASSERT_TRUE(waitUntil([&] { return reportsOf(ruleId).size() >= 1; }, kWindowBound, appRunning))
            << failureContext();
        const auto second = shieldedPad(QStringLiteral("300x260+760+200"));
        ASSERT_TRUE(second);
        ASSERT_TRUE(waitUntil([&] { return reportsOf(ruleId).size() >= 2; }, kWindowBound, appRunning))
            << failureContext();
    }

    // Kept in the folder that the link names: the configuration, the usage history, and the
    // reports' queue written whole once the service took them, its journal's parts gone.
    EXPECT_TRUE(waitUntil([&] { return keptThere(QStringLiteral("protection-config.json")); }, 60s, appRunning))
        << failureContext();
    EXPECT_TRUE(waitUntil([&] { return keptThere(QStringLiteral("buckets.json")); }, 30s, appRunning))
        << failureContext();
    EXPECT_TRUE(waitUntil(
        [&] { return keptThere(QStringLiteral("activity-reports.json")) && journalParts() <= 1 && !keeps(ruleId); },
        60s, appRunning))
        << "journal parts: " << journalParts() << failureContext();
    EXPECT_TRUE(QFileInfo(dataFolder()).isSymLink());

    // The data folder is locked through the link: a start from another session ends at once.
    QTemporaryDir otherRuntime;
    ASSERT_TRUE(otherRuntime.isValid());
    QuellstayProcess other { QStringLiteral(QST_APP_BINARY) };
    other.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), app.dataHome());
    other.setEnvironmentValue(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
    ASSERT_TRUE(other.start(baseUrl()));
    ASSERT_TRUE(other.process().waitForFinished(30'000 + QuellstayProcess::kLeakCheckAllowanceMs))
        << "a start from another session runs beside the first";
    EXPECT_EQ(other.process().exitCode(), 1);
    EXPECT_TRUE(other.errorOutput().contains(QStringLiteral("in another session")))
        << other.errorOutput().toStdString();
    ASSERT_TRUE(app.terminate(5000).has_value());

    // Without the service, the next launch protects with what was kept there.
    serviceDown();
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_TRUE(shieldedPad()) << "while the service is down";
    EXPECT_FALSE(app.logText().contains(QStringLiteral("was not kept"))) << failureContext();
    EXPECT_FALSE(app.logText().contains(QStringLiteral("Failed to save usage store"))) << failureContext();
}

} // namespace
} // namespace qst::test
