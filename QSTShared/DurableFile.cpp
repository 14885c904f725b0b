#include "QSTShared/DurableFile.h"

#include "QSTShared/Log.h"
#include "QSTShared/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

// The unique part of a new file's name: six letters or digits.
constexpr qsizetype kUniqueLength = 6;
// What a new file's name holds between the name of the file it replaces and its unique part.
constexpr char kNewFileMark[] = ".quellstay-new-";

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

QByteArray newFileNameOf(const QByteArray& name, const QByteArray& unique)
{
    return '.' + name + kNewFileMark + unique;
}

// Whether `entry` is a name that a write of the file `name` gives its new file.
bool isNewFileOf(const QByteArray& entry, const QByteArray& name)
{
    const QByteArray prefix = newFileNameOf(name, {});
    if (entry.size() != prefix.size() + kUniqueLength || !entry.startsWith(prefix)) {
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

// How the new file of a write is made.
enum class Naming {
    // Without a name until it is whole (O_TMPFILE), then named and renamed at once.
    unnamed,
    // With the writer's own name from the start.
    named,
};

struct Written {
    // The system cannot make or name the new file so: nothing was written.
    bool unsupported = false;
    DurableFile::Result result;
};

QByteArray randomUnique()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray unique(kUniqueLength, '0');
    for (char& letter : unique) {
        letter = kLetters[QRandomGenerator::system()->bounded(static_cast<int>(sizeof kLetters - 1))];
    }
    return unique;
}

#if defined(O_TMPFILE) && defined(__linux__)
constexpr bool kUnnamedFiles = true;

// Gives the whole, unnamed file `fd` the writer's own name in `folder`; under the lock of
// newFiles(), so that no sweep sees it before it is renamed. Its name, or none when the system
// cannot link it (no /proc, and no right to link a descriptor).
std::optional<QByteArray> nameUnnamedFile(
    int fd, const QByteArray& folder, const QByteArray& base, const QString& path, DurableFile::Result& result)
{
    const QByteArray descriptor = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = folder + '/' + newFileNameOf(base, randomUnique());
        if (::linkat(AT_FDCWD, descriptor.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            return name;
        }
        int error = errno;
        if (error == ENOENT) {
            // Without /proc: the descriptor itself, where the process has the right to.
            if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0) {
                return name;
            }
            error = errno;
            if (error == ENOENT || error == EPERM) {
                return std::nullopt;
            }
        }
        if (error != EEXIST) {
            result = failure(error, "Could not name the new file beside", path);
            return QByteArray();
        }
    }
    result = failure(EEXIST, "Could not name the new file beside", path);
    return QByteArray();
}
#else
constexpr bool kUnnamedFiles = false;
#endif

// Writes `bytes` into a new file in `folder` made as `naming` says, and renames it over `path`.
Written writeNewFile(const QString& path, const QString& folder, QByteArrayView bytes, Naming naming)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray base = QFile::encodeName(QFileInfo(path).fileName());
    Written written;
    if (naming == Naming::unnamed && !kUnnamedFiles) {
        written.unsupported = true;
        return written;
    }
    int fd = -1;
    // The new file's name, once it has one.
    QByteArray name;
    QByteArray key;
    {
        const std::lock_guard lock(newFiles().mutex);
        sweep(path);
        if (naming == Naming::unnamed) {
#if defined(O_TMPFILE) && defined(__linux__)
            // Owner only, from the first byte on.
            fd = ::open(folderName.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
                written.unsupported = true;
                return written;
            }
#endif
        } else {
            // mkostemp makes the file owner only (0600), from the first byte on.
            name = folderName + '/' + newFileNameOf(base, "XXXXXX");
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0) {
                key = keyOf(QFile::decodeName(name));
                newFiles().making.insert(key);
            }
        }
        if (fd < 0) {
            written.result = failure(errno, "Could not make a new file beside", path);
            return written;
        }
    }
    const QString shown = name.isEmpty() ? QStringLiteral("the new file of ") + path : QFile::decodeName(name);
    DurableFile::Result& result = written.result;
    result = DurableFile::writeAll(fd, bytes, shown);
    if (!result) {
        result = syncDescriptor(fd, shown);
    }
    {
        const std::lock_guard lock(newFiles().mutex);
#if defined(O_TMPFILE) && defined(__linux__)
        if (!result && naming == Naming::unnamed) {
            const std::optional<QByteArray> named = nameUnnamedFile(fd, folderName, base, path, result);
            if (!named) {
                ::close(fd);
                written.unsupported = true;
                return written;
            }
            name = *named;
        }
#endif
        if (DurableFile::Result closed = closeChecked(fd, shown); closed && !result) {
            result = std::move(closed);
        }
        if (!result && ::rename(name.constData(), target.constData()) != 0) {
            result = failure(errno, "Could not rename the new file over", path);
        }
        if (result && !name.isEmpty()) {
            ::unlink(name.constData());
        }
        if (!key.isEmpty()) {
            newFiles().making.erase(key);
        }
    }
    return written;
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
        return Failure { problem->error, problem->message, problem->refused };
    }
    Written written = writeNewFile(path, folder, bytes, Naming::unnamed);
    if (written.unsupported) {
        // The system makes no file without a name there, or cannot name one: it has a name from the start.
        written = writeNewFile(path, folder, bytes, Naming::named);
    }
    if (written.result) {
        return written.result;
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
