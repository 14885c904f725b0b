#include "QSTPlatform/linux/DownloadPageUpdater.h"

#include "LogCapture.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(DownloadPageUpdater, OpensTheConfiguredPageAndRunsNothing)
{
    std::vector<QUrl> opened;
    DownloadPageUpdater updater(QUrl(QStringLiteral("https://example.org/get")), [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    updater.checkForUpdates();
    updater.checkForUpdates();
    EXPECT_EQ(opened,
        (std::vector<QUrl> {
            QUrl(QStringLiteral("https://example.org/get")), QUrl(QStringLiteral("https://example.org/get")) }));
}

TEST(DownloadPageUpdater, OnlyAnHttpsPageIsTakenFromTheSettings)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Quellstay.conf"));
    const QUrl fallback(QString::fromLatin1(DownloadPageUpdater::kDefaultDownloadPage));
    struct Case {
        const char* value; // nullptr: not set
        QUrl expected;
    };
    const std::vector<Case> cases { { nullptr, fallback },
        { "https://downloads.example.org/quellstay", QUrl(QStringLiteral("https://downloads.example.org/quellstay")) },
        { "http://example.org/", fallback }, { "file:///usr/bin/xterm", fallback }, { "javascript:alert(1)", fallback },
        { "not a url", fallback } };
    for (const Case& item : cases) {
        {
            QSettings settings(path, QSettings::IniFormat);
            settings.clear();
            if (item.value) {
                settings.setValue(
                    QString::fromLatin1(DownloadPageUpdater::kDownloadPageKey), QString::fromLatin1(item.value));
            }
        }
        const QSettings settings(path, QSettings::IniFormat);
        LogHub::shared().flush();
        test::LogCapture log;
        EXPECT_EQ(DownloadPageUpdater::configuredDownloadPage(&settings), item.expected)
            << (item.value ? item.value : "unset");
        const bool refused = item.value && item.expected == fallback;
        EXPECT_EQ(!log.lines().empty(), refused) << (item.value ? item.value : "unset");
    }
    // A page that is no https address never reaches the desktop.
    std::vector<QUrl> opened;
    DownloadPageUpdater updater(QUrl(QStringLiteral("file:///etc/passwd")), [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    updater.checkForUpdates();
    EXPECT_EQ(opened, std::vector<QUrl> { fallback });
}

TEST(DownloadPageUpdater, APageTheDesktopCannotOpenIsLogged)
{
    test::LogCapture log;
    DownloadPageUpdater updater(QUrl(QStringLiteral("https://example.org/")), [](const QUrl&) { return false; });
    updater.checkForUpdates();
    EXPECT_TRUE(log.contains("error|The desktop could not open the download page https://example.org/"));
}

} // namespace
} // namespace qst
