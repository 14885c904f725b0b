#include "QSTShared/DamagedFile.h"

#include "QSTShared/Log.h"
#include "QSTShared/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace qst {

QString DamagedFile::copyPath(const QString& path)
{
    return path + QString::fromLatin1(suffix);
}

QString DamagedFile::setAside(const QString& path, const QStringList& olderSuffixes)
{
    const QString copy = setAsideAs(path, copyPath(path));
    if (!copy.isEmpty()) {
        removeOldCopies(path, olderSuffixes);
    }
    return copy;
}

QString DamagedFile::setAsideAs(const QString& path, const QString& copy)
{
    namespace fs = std::filesystem;
    const fs::path from(QFile::encodeName(path).toStdString());
    const fs::path to(QFile::encodeName(copy).toStdString());
    std::error_code error;
    const fs::file_status status = fs::symlink_status(from, error);
    const bool folder = fs::is_directory(status);
    if (!fs::is_regular_file(status) && !folder) {
        return QString();
    }
    // A rename replaces an earlier copy in one step (a link there is replaced, not followed),
    // except a folder, or a copy that is a folder: that copy goes first, so that one stays.
    if (folder || fs::is_directory(fs::symlink_status(to, error))) {
        fs::remove_all(to, error);
        if (error) {
            QST_LOG_ERROR("The earlier copy {} could not be removed: {}", copy, error.message());
            return QString();
        }
    }
    fs::rename(from, to, error);
    if (error) {
        QST_LOG_ERROR("{} could not be set aside as {}: {}", path, copy, error.message());
        return QString();
    }
    if (folder) {
        PrivateFolder::secure(copy);
    } else if (!PrivateFolder::secureFile(copy)) {
        QST_LOG_ERROR("The access rights of {} could not be restricted to its owner", copy);
    }
    return copy;
}

int DamagedFile::removeOldCopies(const QString& path, const QStringList& olderSuffixes)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QString name = info.fileName();
    QStringList patterns { name + QString::fromLatin1(suffix) + QStringLiteral("-*") };
    for (const QString& older : olderSuffixes) {
        patterns << name + older << name + older + QStringLiteral("-*");
    }
    int removed = 0;
    for (const QString& copy : folder.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System)) {
        if (QFile::remove(folder.filePath(copy))) {
            ++removed;
        } else {
            QST_LOG_ERROR("An old copy of a damaged file could not be removed: {}", folder.filePath(copy));
        }
    }
    if (removed > 0) {
        QST_LOG_INFO("Removed {} old copies of damaged {}", removed, name);
    }
    return removed;
}

} // namespace qst
