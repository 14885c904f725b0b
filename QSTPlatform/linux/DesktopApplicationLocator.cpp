#include "QSTPlatform/linux/DesktopApplicationLocator.h"

#include <QStandardPaths>

namespace qst {

std::optional<QString> DesktopApplicationLocator::applicationLocation(const QString& bundleIdentifier) const
{
    // An identifier names a file in the applications folders, never a path: one that could leave them is not looked up.
    if (bundleIdentifier.isEmpty() || bundleIdentifier.contains(QLatin1Char('/'))
        || bundleIdentifier.startsWith(QLatin1Char('.'))) {
        return std::nullopt;
    }
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
        bundleIdentifier + QStringLiteral(".desktop"), QStandardPaths::LocateFile);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

} // namespace qst
