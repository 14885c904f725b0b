#include "QSTShared/DurableFile.h"

#include "QSTShared/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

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
    errno = 0;
    if (!PrivateFolder::make(folder)) {
        return failure(errno != 0 ? errno : EIO, "Could not make the folder", folder);
    }
    // mkstemp makes the file owner only (0600), from the first byte on.
    QByteArray name = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return failure(errno, "Could not make a new file beside", path);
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
        return result;
    }
    return syncFolder(folder);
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
