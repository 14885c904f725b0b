#include "Quellstay/Engine/ActivityReportJournal.h"

#include "QSTShared/DamagedFile.h"
#include "QSTShared/Log.h"
#include "QSTShared/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <exception>

#include <fcntl.h>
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

} // namespace

ActivityReportJournal::ActivityReportJournal(QString folder) : folder_(std::move(folder))
{
}

ActivityReportJournal::~ActivityReportJournal()
{
    close();
}

QString ActivityReportJournal::partPath(const QString& folder, std::uint64_t generation)
{
    return QDir(folder).filePath(partPrefix() + QString::number(generation));
}

std::map<std::uint64_t, QString> ActivityReportJournal::parts(const QString& folder)
{
    std::map<std::uint64_t, QString> parts;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList({ partPrefix() + QLatin1Char('*') }, QDir::Files | QDir::Hidden)) {
        if (const auto generation = generationOf(entry)) {
            parts.emplace(*generation, dir.filePath(entry));
        }
    }
    return parts;
}

void ActivityReportJournal::setAsideOddParts(const QString& folder)
{
    const QDir dir(folder);
    const QStringList odd = dir.entryList({ partPrefix() + QLatin1Char('*') },
        QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& entry : odd) {
        if (!generationOf(entry) || QFileInfo(dir.filePath(entry)).isFile()) {
            continue;
        }
        const QString path = dir.filePath(entry);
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

void ActivityReportJournal::startPart(std::uint64_t generation)
{
    close();
    generation_ = generation;
    bytes_ = 0;
}

DurableFile::Result ActivityReportJournal::append(const Json& change)
{
    const QString path = currentPath();
    if (fd_ < 0) {
        PrivateFolder::make(folder_);
        // Owner only from the first byte on; unbuffered, so that each line reaches the system at once.
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            const int error = errno;
            return DurableFile::Failure { error,
                QStringLiteral("Could not open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))) };
        }
        new_ = true;
    }
    QByteArray line;
    try {
        line = dumpJson(change);
    } catch (const std::exception& error) {
        // Nothing was written: the part stays sound.
        return DurableFile::Failure { 0, QString::fromUtf8(error.what()) };
    }
    line.append('\n');
    if (DurableFile::Result failure = DurableFile::writeAll(fd_, line, path)) {
        close();
        return failure;
    }
    bytes_ += line.size();
    return std::nullopt;
}

void ActivityReportJournal::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

DurableFile::Result ActivityReportJournal::sync(const QString& path, bool isNew)
{
    if (DurableFile::Result failure = DurableFile::sync(path)) {
        // A part that was never made holds nothing to sync.
        return failure->error == ENOENT ? std::nullopt : failure;
    }
    return isNew ? DurableFile::syncFolder(QFileInfo(path).absolutePath()) : std::nullopt;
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

void ActivityReportJournal::replay(
    const QString& path, qint64 maximumSize, const std::function<void(const Json&)>& apply)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QST_LOG_WARNING("The journal of the activity reports could not be read: {}", file.errorString());
        return;
    }
    const QByteArray bytes = file.read(maximumSize + 1);
    file.close();
    int damaged = 0;
    if (bytes.size() > maximumSize) {
        damaged = 1;
    } else {
        qsizetype start = 0;
        while (start < bytes.size()) {
            const qsizetype end = bytes.indexOf('\n', start);
            if (end < 0) {
                // The write of the last line was cut short: the change it held never counted.
                QST_LOG_INFO("The last line of {} was cut short; it is left out", path);
                break;
            }
            const QByteArray line = bytes.mid(start, end - start);
            start = end + 1;
            try {
                apply(parseJson(line));
            } catch (const std::exception& failure) {
                QST_LOG_WARNING("A line of {} is left out: {}", path, failure.what());
                ++damaged;
            }
        }
    }
    if (damaged > 0) {
        const QString folder = QFileInfo(path).absolutePath();
        const QString aside = DamagedFile::setAsideAs(path, damagedCopyIn(folder));
        QST_LOG_WARNING("The journal of the activity reports is damaged; {}",
            aside.isEmpty() ? QStringLiteral("it could not be set aside")
                            : QStringLiteral("it was set aside as ") + aside);
    }
}

} // namespace qst
