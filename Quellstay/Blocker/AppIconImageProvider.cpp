#include "Quellstay/Blocker/AppIconImageProvider.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

namespace qst {

namespace {

struct IconStore {
    QMutex mutex;
    QHash<QString, AppIcon> icons;
};

IconStore& store()
{
    static IconStore instance;
    return instance;
}

} // namespace

AppIconImageProvider::AppIconImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
{
}

void AppIconImageProvider::remember(const AppInfo& app)
{
    if (!app.appIcon || app.bundleId.empty()) {
        return;
    }
    IconStore& icons = store();
    const QMutexLocker lock(&icons.mutex);
    icons.icons.insert(QString::fromStdString(app.bundleId), *app.appIcon);
}

QString AppIconImageProvider::sourceFor(const AppInfo& app)
{
    if (!app.appIcon || app.bundleId.empty()) {
        return {};
    }
    // The id travels as one path segment: slashes and the like are escaped.
    return QStringLiteral("image://%1/%2")
        .arg(QLatin1String(providerId),
            QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(app.bundleId))));
}

QImage AppIconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    std::optional<AppIcon> icon;
    {
        IconStore& icons = store();
        const QMutexLocker lock(&icons.mutex);
        const auto found = icons.icons.constFind(QUrl::fromPercentEncoding(id.toLatin1()));
        if (found != icons.icons.constEnd()) {
            icon = *found;
        }
    }
    // Read from its file, at the size asked for.
    QImage image = icon ? icon->image(requestedSize) : QImage();
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty() && image.size() != requestedSize) {
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (size) {
        *size = image.size();
    }
    return image;
}

} // namespace qst
