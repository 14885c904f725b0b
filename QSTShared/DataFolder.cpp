#include "QSTShared/DataFolder.h"

#include "QSTShared/SharedStrings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace qst {

QString DataFolder::path()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        return QString();
    }
    return QDir(base).filePath(QString::fromUtf8(
        SharedStrings::appFolderName.data(), static_cast<qsizetype>(SharedStrings::appFolderName.size())));
}

QString DataFolder::canonical(const QString& folder)
{
    if (folder.isEmpty()) {
        return QString();
    }
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString existing = absolute;
    QStringList missing;
    while (true) {
        const QString resolved = QFileInfo(existing).canonicalFilePath();
        if (!resolved.isEmpty()) {
            missing.prepend(resolved);
            return QDir::cleanPath(missing.join(QLatin1Char('/')));
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            // Not even the root could be resolved.
            return absolute;
        }
        missing.prepend(existing.mid(slash + 1));
        existing.truncate(slash);
    }
}

} // namespace qst
