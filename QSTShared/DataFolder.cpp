#include "QSTShared/DataFolder.h"

#include "QSTShared/SharedStrings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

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
    // Resolved as the system does: each link is followed before a ".." after it is applied, so
    // "l/.." with l a link names the folder above l's target, not the folder that holds l.
    std::error_code error;
    const std::filesystem::path written(folder.toStdString());
    const std::filesystem::path absolute = std::filesystem::absolute(written, error);
    if (error) {
        return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error) {
        // Not even the root could be resolved: the path as written, made absolute.
        return QString::fromStdString(absolute.string());
    }
    return QDir::cleanPath(QString::fromStdString(resolved.string()));
}

} // namespace qst
