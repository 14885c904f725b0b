#pragma once

#include "Quellstay/Stores/AppInfo.h"

#include <QQuickImageProvider>
#include <QString>

namespace qst {

// The installed applications' own icons for QML, as "image://appicon/<bundle id>". The lists of
// the rule wizard remember the icons of the applications they show; an icon is read from its file
// and served at the size asked for, and an unknown id or a file that is no picture gives a null
// image (QML then shows the generic picture). Every request is served off the main thread (QML's
// image reader thread), whether or not the image asks to load asynchronously: a list of many
// icons, drawings among them, never holds the event loop while they are read and decoded.
// Thread-safe.
class AppIconImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* providerId = "appicon";

    AppIconImageProvider();

    // Keeps the application's icon for the provider; an application without one is left out.
    static void remember(const AppInfo& app);
    // The image source of the application's icon; empty when it has none.
    static QString sourceFor(const AppInfo& app);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace qst
