#pragma once

#include "QSTPlatform/Updater.h"

#include <QString>
#include <QUrl>

#include <functional>

class QSettings;

namespace qst {

// The updater on Linux, where the application never replaces itself: a check for updates opens
// the project's download page in the browser, where the user sees the newest version and how to
// install it through the system's packages. Nothing is downloaded or run by the application.
class DownloadPageUpdater final : public Updater {
public:
    // The page when the settings name none.
    static constexpr const char* kDefaultDownloadPage = "https://quellstay.com/download";
    // The key of the page in the application's settings.
    static constexpr const char* kDownloadPageKey = "updates/downloadPage";

    // Opens the page of the settings file through the desktop's URL handler.
    DownloadPageUpdater();
    // Opens `downloadPage` (the default page unless it is an https URL) through `openUrl` (the
    // desktop's URL handler unless given).
    explicit DownloadPageUpdater(QUrl downloadPage, std::function<bool(const QUrl&)> openUrl = nullptr);

    // The application's settings file: "Quellstay/Quellstay.conf" in the user's configuration
    // folder (~/.config on Linux), in INI format.
    static QString settingsFile();

    // The page named under kDownloadPageKey in `settings` (the settings file when none is given).
    // Only an https URL is taken; anything else is logged and the default page is used, so that a
    // setting can never make the desktop open a file or run a program.
    static QUrl configuredDownloadPage(const QSettings* settings = nullptr);

    const QUrl& downloadPage() const { return downloadPage_; }

    void checkForUpdates() override;

private:
    QUrl downloadPage_;
    std::function<bool(const QUrl&)> openUrl_;
};

} // namespace qst
