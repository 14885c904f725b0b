// The real quellstay binary and its data folder: one process at a time uses it, whatever session
// it was started in, and a crashed process does not keep the next one out.

#include "AppProcessFixture.h"
#include "Async.h"
#include "QuellstayProcess.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

const QString kDataLockWelcomeTitle = QStringLiteral("Welcome to Quellstay");
const QString kDataLockBanner = QStringLiteral("🚀 Quellstay started");

// Every file below `folder`: its size, time of change and a digest of what it holds.
QMap<QString, QString> dataFolderSnapshot(const QString& folder)
{
    QMap<QString, QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QFileInfo info(path);
        QString digest = QStringLiteral("unreadable");
        if (file.open(QIODevice::ReadOnly)) {
            digest = QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
        files.insert(path,
            QStringLiteral("%1 bytes, changed %2, %3")
                .arg(info.size())
                .arg(info.lastModified().toMSecsSinceEpoch())
                .arg(digest));
    }
    return files;
}

class DataLock : public AppProcessFixture {
protected:
    bool waitForWelcome(QuellstayProcess& process)
    {
        return waitUntil([&] { return process.windowTitled(probe, kDataLockWelcomeTitle).has_value(); }, 120s,
            [&] { return process.isRunning(); });
    }
};

// A second login (or a shared home): another runtime folder, the same data folder.
TEST_F(DataLock, AStartInAnotherSessionEndsAtOnceAndLeavesTheDataAlone)
{
    QuellstayProcess first { QStringLiteral(QST_APP_BINARY) };
    ASSERT_TRUE(first.start(service.baseUrl()));
    ASSERT_TRUE(waitForWelcome(first)) << "no welcome window; log:\n" << first.logText().toStdString();

    // Held still, so that whatever changes in its data folder meanwhile is the second one's doing.
    ASSERT_EQ(::kill(pid_t(first.pid()), SIGSTOP), 0);
    const QMap<QString, QString> before = dataFolderSnapshot(first.dataHome());
    ASSERT_FALSE(before.isEmpty());

    QTemporaryDir otherRuntime; // 0700, as a runtime folder is
    ASSERT_TRUE(otherRuntime.isValid());
    QuellstayProcess second { QStringLiteral(QST_APP_BINARY) };
    second.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), first.dataHome());
    second.setEnvironmentValue(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
    ASSERT_TRUE(second.start(service.baseUrl()));
    const bool ended = second.process().waitForFinished(30'000 + QuellstayProcess::kLeakCheckAllowanceMs);
    ::kill(pid_t(first.pid()), SIGCONT);
    ASSERT_TRUE(ended) << "the second start is still running";
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 1);
    const QString said = second.errorOutput();
    EXPECT_TRUE(said.contains(QStringLiteral("Quellstay is already running with the data folder ") + first.dataHome()
        + QStringLiteral("/Quellstay in another session")))
        << said.toStdString();
    EXPECT_EQ(dataFolderSnapshot(first.dataHome()), before);

    // The first runs on, as the only one that wrote to the log.
    EXPECT_TRUE(first.isRunning());
    EXPECT_TRUE(first.terminate().has_value()) << "the quit did not end";
    EXPECT_EQ(first.logText().count(kDataLockBanner), 1) << first.logText().toStdString();
}

TEST_F(DataLock, AKilledInstanceDoesNotKeepTheNextStartOut)
{
    QuellstayProcess crashed { QStringLiteral(QST_APP_BINARY) };
    ASSERT_TRUE(crashed.start(service.baseUrl()));
    ASSERT_TRUE(waitForWelcome(crashed)) << "no welcome window; log:\n" << crashed.logText().toStdString();
    ASSERT_EQ(::kill(pid_t(crashed.pid()), SIGKILL), 0);
    ASSERT_TRUE(crashed.process().waitForFinished(10'000));

    // Its lock file and socket file stay behind; the next start is the application all the same.
    QuellstayProcess next { QStringLiteral(QST_APP_BINARY) };
    next.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), crashed.dataHome());
    ASSERT_TRUE(next.start(service.baseUrl()));
    ASSERT_TRUE(waitForWelcome(next)) << "no welcome window; stderr:\n" << next.errorOutput().toStdString();

    // And it holds the data folder as the killed one did: a start from another session ends.
    QTemporaryDir otherRuntime;
    ASSERT_TRUE(otherRuntime.isValid());
    QuellstayProcess other { QStringLiteral(QST_APP_BINARY) };
    other.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), crashed.dataHome());
    other.setEnvironmentValue(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
    ASSERT_TRUE(other.start(service.baseUrl()));
    const bool ended = other.process().waitForFinished(30'000 + QuellstayProcess::kLeakCheckAllowanceMs);
    EXPECT_TRUE(ended) << "a start from another session runs beside the next one";
    EXPECT_EQ(other.process().exitCode(), 1);
    EXPECT_TRUE(other.errorOutput().contains(QStringLiteral("in another session")))
        << other.errorOutput().toStdString();
    EXPECT_TRUE(next.terminate().has_value()) << "the quit did not end";
}

} // namespace
} // namespace qst::test
