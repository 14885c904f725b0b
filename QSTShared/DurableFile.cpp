#include "QSTShared/DurableFile.h"

#include "QSTShared/Log.h"
#include "QSTShared/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qst {

namespace {

DurableFile::Failure failure(int error, const char* what, const QString& path)
{
    return {
        error,
        QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(error)))
    };
}

// Closes `fd`, retrying nothing: a close that fails may have lost what it was to write.
DurableFile::Result closeChecked(int fd, const QString& path)
{
    if (::close(fd) != 0) {
        return failure(errno, "Could not close", path);
    }
    return std::nullopt;
}

DurableFile::Result syncDescriptor(int fd, const QString& path)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return failure(errno, "Could not sync", path);
        }
    }
    return std::nullopt;
}

// The suffix that mkstemp() replaces: six letters or digits.
constexpr qsizetype kUniqueLength = 6;

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether `entry` is a name that a write of the file `name` gives its new file.
bool isNewFileOf(const QByteArray& entry, const QByteArray& name)
{
    if (entry.size() != name.size() + 1 + kUniqueLength || !entry.startsWith(name) || entry[name.size()] != '.') {
        return false;
    }
    const QByteArray unique = entry.right(kUniqueLength);
    return std::all_of(unique.begin(), unique.end(), isLetterOrDigit);
}

// One form of a file's path, whichever form it was named in.
QByteArray keyOf(const QString& file)
{
    return QFile::encodeName(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
}

// The new files that writes of this process are making (keyOf), so that a sweep beside the same
// file (another thread's write) leaves them alone. Made and swept under the lock.
struct NewFiles {
    std::mutex mutex;
    std::set<QByteArray> making;
};

NewFiles& newFiles()
{
    static NewFiles files;
    return files;
}

// Removes what writes cut short left beside the file at `path`; under the lock of newFiles().
void sweep(const QString& path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QByteArray name = QFile::encodeName(target.fileName());
    int removed = 0;
    // Regular files only: a link or a folder of that name is not what a write left.
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QByteArray encoded = QFile::encodeName(entry);
        if (!isNewFileOf(encoded, name)) {
            continue;
        }
        const QByteArray file = QFile::encodeName(folder.filePath(entry));
        struct stat status { };
        if (newFiles().making.contains(keyOf(folder.filePath(entry))) || ::lstat(file.constData(), &status) != 0
            || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
            continue;
        }
        if (::unlink(file.constData()) == 0) {
            ++removed;
        }
    }
    if (removed > 0) {
        QST_LOG_INFO("Removed {} files that writes cut short left beside {}", removed, path);
    }
}

} // namespace

DurableFile::Result DurableFile::writeAll(int fd, QByteArrayView bytes, const QString& path)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failure(errno, "Could not write", path);
        }
        if (written == 0) {
            return failure(ENOSPC, "Could not write", path);
        }
        data += written;
        left -= written;
    }
    return std::nullopt;
}

DurableFile::Result DurableFile::sync(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return failure(errno, "Could not open", path);
    }
    Result result = syncDescriptor(fd, path);
    ::close(fd);
    return result;
}

DurableFile::Result DurableFile::syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return failure(errno, "Could not open the folder", folder);
    }
    Result result = syncDescriptor(fd, folder);
    ::close(fd);
    return result;
}

DurableFile::Result DurableFile::replace(const QString& path, QByteArrayView bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (const std::optional<PrivateFolder::Problem> problem = PrivateFolder::prepare(folder)) {
        return Failure { problem->error, problem->message };
    }
    // mkstemp makes the file owner only (0600), from the first byte on.
    QByteArray name = QFile::encodeName(path) + ".XXXXXX";
    int fd = -1;
    QByteArray key;
    {
        const std::lock_guard lock(newFiles().mutex);
        sweep(path);
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            return failure(errno, "Could not make a new file beside", path);
        }
        key = keyOf(QFile::decodeName(name));
        newFiles().making.insert(key);
    }
    const QString temporary = QFile::decodeName(name);
    Result result = writeAll(fd, bytes, temporary);
    if (!result) {
        result = syncDescriptor(fd, temporary);
    }
    if (Result closed = closeChecked(fd, temporary); closed && !result) {
        result = std::move(closed);
    }
    if (!result && ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        result = failure(errno, "Could not rename the new file over", path);
    }
    if (result) {
        ::unlink(name.constData());
    }
    {
        const std::lock_guard lock(newFiles().mutex);
        newFiles().making.erase(key);
    }
    if (result) {
        return result;
    }
    if (Result synced = syncFolder(folder)) {
        synced->message += QStringLiteral("; %1 holds the new bytes, which a power cut may still undo").arg(path);
        return synced;
    }
    return std::nullopt;
}

DurableFile::Result DurableFile::remove(const QStringList& paths, const QString& folder)
{
    Result result;
    for (const QString& path : paths) {
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT && !result) {
            result = failure(errno, "Could not remove", path);
        }
    }
    if (Result synced = syncFolder(folder); synced && !result) {
        result = std::move(synced);
    }
    return result;
}

bool DurableFile::isFull(const Failure& failure)
{
    return failure.error == ENOSPC || failure.error == EDQUOT;
}

} // namespace qst
