// The data folder is a symbolic link to a folder of the person's elsewhere (a dotfiles manager, a
// folder moved to another disk): everything is kept through it, as in a folder of its own. A link
// to a folder of another user is refused: nothing is written there, and the person is told why.
// The folder reached through the link is one folder, whichever way it is spelt.

#include "ReportScenario.h"

#include "FakeDesktopNotices.h"
#include "X11TestClient.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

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
    EXPECT_TRUE(waitUntil([&] { return keptThere(QStringLiteral("buckets.json")); }, kHangBound, appRunning))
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
    ASSERT_TRUE(app.terminate().has_value());

    // Without the service, the next launch protects with what was kept there.
    serviceDown();
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_TRUE(shieldedPad()) << "while the service is down";
    EXPECT_FALSE(app.logText().contains(QStringLiteral("was not kept"))) << failureContext();
    EXPECT_FALSE(app.logText().contains(QStringLiteral("Failed to save usage store"))) << failureContext();
}

// One data folder reached by two spellings (here a second XDG_DATA_HOME that is a link to the
// first; /home as a link to /var/home is the same): one application and one session. The session
// kept under one spelling (as an earlier version marked it, with the path as written) is read under
// the other, and a start by the other spelling hands over to the running one.
TEST_F(LinkedDataFolder, OneFolderReachedByTwoSpellingsIsOneInstanceAndOneSession)
{
    const QString otherHome = elsewhere.filePath(QStringLiteral("other-home"));
    ASSERT_TRUE(QFile::link(app.dataHome(), otherHome));
    ASSERT_NO_FATAL_FAILURE(storeDemoSession());
    // Marked with the first spelling only.
    ASSERT_TRUE(keychain.sessionKeychain().deleteItem("accessToken"));
    ASSERT_TRUE(SecretServiceItemStore().withFolder(dataFolder().toStdString())->setString("accessToken", token));

    // Started by the other spelling: the folder's session opens the main window.
    app.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), otherHome);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    EXPECT_TRUE(app.logText().contains(QStringLiteral("is kept under the folder's own from now on")))
        << failureContext();

    // Started by the first spelling in the same session: a second start of the same folder.
    QuellstayProcess again { QStringLiteral(QST_APP_BINARY) };
    again.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), app.dataHome());
    ASSERT_TRUE(again.start(baseUrl()));
    ASSERT_TRUE(again.process().waitForFinished(30'000 + QuellstayProcess::kLeakCheckAllowanceMs))
        << "a start by the other spelling runs beside the first";
    EXPECT_EQ(again.process().exitCode(), 0) << again.errorOutput().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return app.logText().contains(QStringLiteral("Another start of Quellstay asked for the window")); },
        kHangBound, appRunning))
        << failureContext();
    EXPECT_TRUE(windowShown(kMainTitle));
    EXPECT_EQ(keychain.getAccessToken(), token) << "the session was not kept";
    ASSERT_TRUE(app.terminate().has_value());
}

TEST_F(LinkedDataFolder, ALinkToAnotherUsersFolderGetsNothingAndThePersonIsToldWhy)
{
    // The link names a folder of another user (only root can give a folder away).
    ASSERT_TRUE(QFile::remove(dataFolder()));
    const QString others = elsewhere.filePath(QStringLiteral("others"));
    ASSERT_TRUE(QDir().mkpath(others));
    if (::chown(QFile::encodeName(others).constData(), 65534, 65534) != 0) {
        GTEST_SKIP() << "no folder of another user can be made here";
    }
    ASSERT_TRUE(QFile::link(others, dataFolder()));
    FakeDesktopNotices desktop;
    ASSERT_TRUE(desktop.ok());
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    // Protection holds, and the report is sent from memory; the person is told why it cannot be
    // kept: the folder, not the disk.
    const auto pad = shieldedPad();
    ASSERT_TRUE(pad);
    ASSERT_TRUE(waitUntil([&] { return reportsOf(ruleId).size() >= 1; }, kWindowBound, appRunning))
        << app.errorOutput().toStdString();
    const QString reason = dataFolder() + QStringLiteral(" is a link to a folder of another user");
    const auto told = [&] {
        for (const FakeDesktopNotices::Notice& notice : desktop.notices()) {
            if (notice.summary == QStringLiteral("Quellstay cannot save reports")) {
                return notice.body;
            }
        }
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !told().isEmpty(); }, kHangBound, appRunning))
        << app.errorOutput().toStdString();
    EXPECT_TRUE(told().startsWith(QStringLiteral("Quellstay cannot use its data folder: ") + reason))
        << told().toStdString();
    EXPECT_FALSE(told().contains(QStringLiteral("disk"))) << told().toStdString();
    // The log, on the error output since no log file is kept there, says so too.
    const QString output = app.errorOutput();
    EXPECT_TRUE(output.contains(QStringLiteral("The data folder cannot be used: ") + reason)) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Activity reports cannot be kept on the disk (") + reason))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Input/output error"))) << output.toStdString();
    ASSERT_TRUE(app.terminate().has_value());

    // Nothing was written in the refused folder: no logs, no kept files.
    EXPECT_EQ(
        QDir(others).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    EXPECT_TRUE(QFileInfo(dataFolder()).isSymLink());
}

} // namespace
} // namespace qst::test
