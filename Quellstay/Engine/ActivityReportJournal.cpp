#include "Quellstay/Engine/ActivityReportJournal.h"

#include "QSTShared/DamagedFile.h"
#include "QSTShared/Log.h"
#include "QSTShared/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qst {

namespace {

QString partPrefix()
{
    return QString::fromLatin1(ActivityReportJournal::name) + QLatin1Char('.');
}

std::optional<std::uint64_t> generationOf(const QString& fileName)
{
    bool number = false;
    const std::uint64_t generation = fileName.mid(partPrefix().size()).toULongLong(&number);
    return number ? std::optional<std::uint64_t>(generation) : std::nullopt;
}

// The one copy that the parts share.
QString damagedCopyIn(const QString& folder)
{
    return DamagedFile::copyPath(QDir(folder).filePath(QString::fromLatin1(ActivityReportJournal::name)));
}

DurableFile::Failure failure(int error, const QString& what)
{
    return { error, QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error))) };
}

// Takes the bytes from `from` up to `to` of the open file `fd` on the disk; an error number, 0
// when it worked. Later writes into them cannot fail for want of room (on copy-on-write file
// systems with snapshots they still may).
int allocate(int fd, qint64 from, qint64 to)
{
#if defined(__APPLE__)
    fstore_t store { F_ALLOCATEALL, F_PEOFPOSMODE, 0, static_cast<off_t>(to - from), 0 };
    if (::fcntl(fd, F_PREALLOCATE, &store) == -1) {
        return errno;
    }
    return ::ftruncate(fd, static_cast<off_t>(to)) == 0 ? 0 : errno;
#else
    int error = 0;
    do {
        error = ::posix_fallocate(fd, static_cast<off_t>(from), static_cast<off_t>(to - from));
    } while (error == EINTR);
    return error;
#endif
}

int syncData(int fd)
{
#if defined(__APPLE__)
    return ::fsync(fd);
#else
    return ::fdatasync(fd);
#endif
}

// Writes zeros over the bytes of the part `fd` (of `path`) from the end of its last whole line to
// the end of what was written after it, and syncs them, before anything is written after that line.
DurableFile::Result clearAfter(int fd, const ActivityReportJournal::Replayed& replayed, const QString& path)
{
    if (replayed.writtenEnd <= replayed.end) {
        return std::nullopt;
    }
    const QByteArray zeros(
        static_cast<qsizetype>(std::min<qint64>(replayed.writtenEnd - replayed.end, 64 * 1024)), '\0');
    for (qint64 at = replayed.end; at < replayed.writtenEnd;) {
        const qint64 length = std::min<qint64>(zeros.size(), replayed.writtenEnd - at);
        const ssize_t written = ::pwrite(fd, zeros.constData(), static_cast<size_t>(length), static_cast<off_t>(at));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return failure(
                written < 0 ? errno : ENOSPC, QStringLiteral("Could not clear what follows the lines of %1").arg(path));
        }
        at += written;
    }
    while (syncData(fd) != 0) {
        if (errno != EINTR) {
            return failure(errno, QStringLiteral("Could not sync %1").arg(path));
        }
    }
    QST_LOG_INFO("{} bytes after the last whole line of {} were cleared", replayed.writtenEnd - replayed.end, path);
    return std::nullopt;
}

} // namespace

ActivityReportJournal::ActivityReportJournal(QString folder, qint64 reserve)
    : folder_(std::move(folder)), reserve_(reserve)
{
}

ActivityReportJournal::~ActivityReportJournal()
{
    closePart();
}

QString ActivityReportJournal::partPath(const QString& folder, std::uint64_t generation)
{
    return QDir(folder).filePath(partPrefix() + QString::number(generation));
}

std::map<std::uint64_t, QString> ActivityReportJournal::parts(const QString& folder)
{
    std::map<std::uint64_t, QString> parts;
    const QDir dir(folder);
    for (const QString& entry :
        dir.entryList({ partPrefix() + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (const auto generation = generationOf(entry)) {
            parts.emplace(*generation, dir.filePath(entry));
        }
    }
    return parts;
}

void ActivityReportJournal::setAsideOddParts(const QString& folder)
{
    const QDir dir(folder);
    const QStringList entries = dir.entryList(
        { partPrefix() + QLatin1Char('*') }, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString path = dir.filePath(entry);
        const QFileInfo info(path);
        if (!generationOf(entry) || (info.isFile() && !info.isSymLink())) {
            continue;
        }
        if (info.isSymLink()) {
            // Moved as it is: what it points to is left alone.
            const QString copy = damagedCopyIn(folder);
            const bool moved
                = std::rename(QFile::encodeName(path).constData(), QFile::encodeName(copy).constData()) == 0;
            QST_LOG_WARNING(
                "A part of the journal of the activity reports is a symbolic link, which is not followed: {}",
                moved ? QStringLiteral("it was set aside as ") + copy
                      : path + QStringLiteral(" could not be set aside"));
            continue;
        }
        const QString aside = DamagedFile::setAsideAs(path, damagedCopyIn(folder));
        QST_LOG_WARNING("A part of the journal of the activity reports is no file: {}",
            aside.isEmpty() ? path + QStringLiteral(" could not be set aside")
                            : QStringLiteral("it was set aside as ") + aside);
    }
}

Json ActivityReportJournal::added(Json report)
{
    Json change = Json::object();
    change["add"] = std::move(report);
    return change;
}

Json ActivityReportJournal::removed(std::uint64_t sequence)
{
    return Json { { "remove", sequence } };
}

Json ActivityReportJournal::accountSet(const std::optional<std::string>& account)
{
    return Json { { "account", account ? Json(*account) : Json() } };
}

Json ActivityReportJournal::cleared()
{
    return Json { { "clear", true } };
}

DurableFile::Result ActivityReportJournal::startPart(std::uint64_t generation)
{
    const QString path = partPath(folder_, generation);
    if (const std::optional<PrivateFolder::Problem> problem = PrivateFolder::prepare(folder_)) {
        return unavailableIfNone({ problem->error, problem->message, problem->refused });
    }
    // Owner only from the first byte on; never through a link, never over a file there.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return unavailableIfNone(failure(errno, QStringLiteral("Could not make %1").arg(path)));
    }
    if (const int error = allocate(fd, 0, reserve_)) {
        // No empty part stays behind.
        ::close(fd);
        ::unlink(name.constData());
        return unavailableIfNone(
            failure(error, QStringLiteral("Could not take %1 bytes on the disk for %2").arg(reserve_).arg(path)));
    }
    closePart();
    fd_ = fd;
    generation_ = generation;
    bytes_ = 0;
    size_ = reserve_;
    new_ = true;
    if (short_) {
        short_ = false;
        QST_LOG_INFO("Room on the disk is taken ahead for the activity reports again");
    }
    return std::nullopt;
}

DurableFile::Result ActivityReportJournal::resumePart(std::uint64_t generation, const Replayed& replayed)
{
    closePart();
    const QString path = partPath(folder_, generation);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        unavailable_ = failure(errno, QStringLiteral("Could not open %1").arg(path));
        return unavailable_;
    }
    struct stat status { };
    const bool statted = ::fstat(fd, &status) == 0;
    if (!statted || !S_ISREG(status.st_mode)) {
        const int error = statted ? EINVAL : errno;
        ::close(fd);
        unavailable_ = failure(error, QStringLiteral("Could not open %1").arg(path));
        return unavailable_;
    }
    // What lies after the last whole line was left out by the reading: a line cut short, or lines
    // of a block that a power cut kept while it lost one before it. Lines written on from there
    // would make them read again, after the newer lines: they are cleared first, on the disk.
    if (const DurableFile::Result cleared = clearAfter(fd, replayed, path)) {
        ::close(fd);
        unavailable_ = *cleared;
        return unavailable_;
    }
    if (::lseek(fd, replayed.end, SEEK_SET) < 0) {
        unavailable_ = failure(errno, QStringLiteral("Could not seek in %1").arg(path));
        ::close(fd);
        return unavailable_;
    }
    fd_ = fd;
    generation_ = generation;
    bytes_ = replayed.end;
    size_ = std::max<qint64>(status.st_size, replayed.end);
    // Made by a run that may have ended before its folder was synced.
    new_ = true;
    if (room() < reserve_ / 2) {
        takeRoom(bytes_ + reserve_);
    }
    return std::nullopt;
}

void ActivityReportJournal::closePart()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    bytes_ = 0;
    size_ = 0;
}

DurableFile::Failure ActivityReportJournal::unavailableIfNone(DurableFile::Failure failure)
{
    // Without a part in use, appends fail for this.
    if (fd_ < 0) {
        unavailable_ = failure;
    }
    return failure;
}

bool ActivityReportJournal::takeRoom(qint64 target)
{
    if (target <= size_) {
        return true;
    }
    if (const int error = allocate(fd_, size_, target)) {
        if (!short_) {
            short_ = true;
            QST_LOG_WARNING("The disk gives no more room to the activity reports ({}): they go into the {} bytes "
                            "left of the room taken for them before",
                QString::fromLocal8Bit(std::strerror(error)), room());
        }
        return false;
    }
    size_ = target;
    if (short_) {
        short_ = false;
        QST_LOG_INFO("Room on the disk is taken ahead for the activity reports again");
    }
    return true;
}

DurableFile::Result ActivityReportJournal::append(const Json& change, qint64 leave)
{
    const QString path = currentPath();
    if (fd_ < 0) {
        return unavailable_;
    }
    QByteArray line;
    try {
        line = dumpJson(change);
    } catch (const std::exception& error) {
        // Nothing was written: the part stays sound.
        return DurableFile::Failure { 0, QString::fromUtf8(error.what()) };
    }
    line.append('\n');
    const qint64 needed = bytes_ + line.size() + leave;
    if (needed > size_ && !takeRoom(needed + reserve_)) {
        return failure(ENOSPC, QStringLiteral("The room taken on the disk for %1 is used up").arg(path));
    }
    if (DurableFile::Result failure = DurableFile::writeAll(fd_, line, path)) {
        closePart();
        unavailable_ = *failure;
        return failure;
    }
    bytes_ += line.size();
    if (room() < reserve_ / 2) {
        takeRoom(bytes_ + reserve_);
    }
    return std::nullopt;
}

int ActivityReportJournal::syncHandle() const
{
    return fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
}

DurableFile::Result ActivityReportJournal::sync(int fd, const QString& path, bool isNew)
{
    if (fd < 0) {
        return std::nullopt;
    }
    DurableFile::Result result;
    while (syncData(fd) != 0) {
        if (errno != EINTR) {
            result = failure(errno, QStringLiteral("Could not sync %1").arg(path));
            break;
        }
    }
    ::close(fd);
    if (!result && isNew) {
        result = DurableFile::syncFolder(QFileInfo(path).absolutePath());
    }
    return result;
}

DurableFile::Result ActivityReportJournal::removeBefore(const QString& folder, std::uint64_t generation)
{
    QStringList older;
    for (const auto& [part, path] : parts(folder)) {
        if (part < generation) {
            older << path;
        }
    }
    return older.isEmpty() ? std::nullopt : DurableFile::remove(older, folder);
}

std::optional<ActivityReportJournal::Replayed> ActivityReportJournal::replay(
    const QString& path, qint64 maximumSize, const std::function<void(const Json&)>& apply)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        QST_LOG_WARNING("The journal of the activity reports could not be read: {}",
            failure(errno, QStringLiteral("Could not open %1").arg(path)).message);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QST_LOG_WARNING("The journal of the activity reports could not be read: {}", file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.read(maximumSize + 1);
    file.close();
    Replayed replayed;
    int damaged = 0;
    if (bytes.size() > maximumSize) {
        damaged = 1;
    } else {
        // What was written ends where the room taken ahead begins: no line holds a zero byte.
        const qsizetype zero = bytes.indexOf('\0');
        const qsizetype written = zero < 0 ? bytes.size() : zero;
        // Bytes after the first zero are left out: a block that a power cut kept after one it lost.
        qsizetype last = bytes.size();
        while (last > written && bytes.at(last - 1) == '\0') {
            --last;
        }
        replayed.writtenEnd = last;
        qsizetype start = 0;
        while (start < written) {
            const qsizetype end = bytes.indexOf('\n', start);
            if (end < 0 || end >= written) {
                // The write of the last line was cut short: the change it held never counted.
                QST_LOG_INFO("The last line of {} was cut short; it is left out", path);
                break;
            }
            const QByteArray line = bytes.mid(start, end - start);
            try {
                apply(parseJson(line));
            } catch (const std::exception& failure) {
                // The lines after it may be older than those before it (a block lost and written
                // over): none of them is applied.
                QST_LOG_WARNING(
                    "A line of {} is damaged ({}); it and the lines after it are left out", path, failure.what());
                damaged = 1;
                break;
            }
            start = end + 1;
            replayed.end = start;
            ++replayed.lines;
        }
    }
    if (damaged > 0) {
        const QString folder = QFileInfo(path).absolutePath();
        const QString aside = DamagedFile::setAsideAs(path, damagedCopyIn(folder));
        QST_LOG_WARNING("The journal of the activity reports is damaged; {}",
            aside.isEmpty() ? QStringLiteral("it could not be set aside")
                            : QStringLiteral("it was set aside as ") + aside);
        return std::nullopt;
    }
    return replayed;
}

} // namespace qst
