#include "QSTPlatform/linux/DownloadPageUpdater.h"

#include "QSTShared/Log.h"

#include <QDesktopServices>
#include <QSettings>
#include <QStandardPaths>

namespace qst {

namespace {

bool isWebPage(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

DownloadPageUpdater::DownloadPageUpdater() : DownloadPageUpdater(configuredDownloadPage())
{
}

DownloadPageUpdater::DownloadPageUpdater(QUrl downloadPage, std::function<bool(const QUrl&)> openUrl)
    : downloadPage_(std::move(downloadPage)), openUrl_(std::move(openUrl))
{
    if (!isWebPage(downloadPage_)) {
        downloadPage_ = QUrl(QString::fromLatin1(kDefaultDownloadPage));
    }
    if (!openUrl_) {
        openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
}

QString DownloadPageUpdater::settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quellstay/Quellstay.conf");
}

QUrl DownloadPageUpdater::configuredDownloadPage(const QSettings* settings)
{
    const QSettings own(settingsFile(), QSettings::IniFormat);
    const QSettings& source = settings ? *settings : own;
    const QString value = source.value(QString::fromLatin1(kDownloadPageKey)).toString();
    if (value.isEmpty()) {
        return QUrl(QString::fromLatin1(kDefaultDownloadPage));
    }
    const QUrl url(value, QUrl::StrictMode);
    if (!isWebPage(url)) {
        QST_LOG_ERROR(
            "The download page setting \"{}\" is not an https address; using {}", value, kDefaultDownloadPage);
        return QUrl(QString::fromLatin1(kDefaultDownloadPage));
    }
    return url;
}

void DownloadPageUpdater::checkForUpdates()
{
    QST_LOG_INFO("Opening the download page {}", downloadPage_.toString());
    if (!openUrl_(downloadPage_)) {
        QST_LOG_ERROR("The desktop could not open the download page {}", downloadPage_.toString());
    }
}

} // namespace qst
