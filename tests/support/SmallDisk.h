#pragma once

// A small disk of a test's own: a tmpfs mounted on a temporary folder, which the test fills up and
// frees again, so that writes meet a disk that is really full (ENOSPC) on their real paths.
// Mounting needs the right to (root, as in scripts/test); without it unavailable() says why and
// the test skips.
//
//   test::SmallDisk disk;
//   if (const auto reason = disk.unavailable()) GTEST_SKIP() << *reason;
//   disk.fill();  // nothing more can be written
//   disk.free();  // room again
//   disk.setReadOnly(true);  // every write refused

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qst::test {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 1024 * 1024) : SmallDisk(QString(), bytes) { }

    // A disk mounted on the folder `at` (made when missing); what it held is hidden meanwhile.
    SmallDisk(const QString& at, qint64 bytes) : path_(at.isEmpty() ? folder_.path() : at)
    {
        if (!folder_.isValid() || !QDir().mkpath(path_)) {
            reason_ = "no folder to mount a small disk on";
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) != 0) {
            reason_ = std::string("a small disk cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }

    ~SmallDisk()
    {
        if (mounted_) {
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        }
    }

    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    std::optional<std::string> unavailable() const { return reason_; }

    QString path() const { return path_; }
    QString filePath(const QString& name) const { return QDir(path_).filePath(name); }

    // Takes every byte left, with a file of its own.
    void fill()
    {
        const int fd = ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) {
            return;
        }
        const QByteArray block(4096, '\0');
        while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) { }
        // The last page's rest, byte by byte.
        while (::write(fd, block.constData(), 1) > 0) { }
        ::close(fd);
    }

    // Gives the room back.
    void free() { QFile::remove(fillerPath()); }

    // Makes every write and every new file fail (EROFS), or lets them work again. False when the
    // disk could not be switched.
    bool setReadOnly(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return mounted_ && ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", flags, nullptr) == 0;
    }

private:
    QString fillerPath() const { return filePath(QStringLiteral(".filler")); }

    QTemporaryDir folder_;
    QString path_;
    bool mounted_ = false;
    std::optional<std::string> reason_;
};

} // namespace qst::test
