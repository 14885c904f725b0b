#include "baseline/BaselineActivityReportQueue.h"

#include "QSTShared/Date.h"
#include "QSTShared/Json.h"
#include "QSTShared/Log.h"
#include "QSTShared/PrivateFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <exception>

namespace qst::baseline {

namespace {

using qst::ActivityRecord;

// The layout of the kept file; a file of another layout is not read.
constexpr int kReportQueueFormat = 1;

Json encodeEntry(const BaselineActivityReportQueue::Entry& entry)
{
    const ActivityRecord& activity = entry.activity;
    return JsonWriter()
        .put("situation", activity.situation)
        .put("triggerId", activity.triggerId)
        .put("application", activity.application)
        .put("description", activity.description)
        .put("address", activity.address)
        .put("openAttempts", activity.openAttempts)
        .put("howLong", activity.howLong)
        .put("isCustomKeyword", activity.isCustomKeyword)
        .put("recordedAt", entry.recordedAt)
        .take();
}

BaselineActivityReportQueue::Entry decodeEntry(const Json& json)
{
    BaselineActivityReportQueue::Entry entry;
    ActivityRecord& activity = entry.activity;
    activity.situation = optional<SituationEnum>(json, "situation");
    activity.triggerId = required<std::string>(json, "triggerId");
    activity.application = optional<std::string>(json, "application");
    activity.description = optional<std::string>(json, "description");
    activity.address = optional<std::string>(json, "address");
    activity.openAttempts = required<std::int64_t>(json, "openAttempts");
    activity.howLong = required<std::int64_t>(json, "howLong");
    activity.isCustomKeyword = required<bool>(json, "isCustomKeyword");
    entry.recordedAt = required<std::int64_t>(json, "recordedAt");
    return entry;
}

} // namespace

BaselineActivityReportQueue::BaselineActivityReportQueue(QString folder, const Clock& clock)
    : folder_(std::move(folder)), clock_(&clock)
{
}

QString BaselineActivityReportQueue::filePath() const
{
    return folder_.isEmpty() ? QString() : QDir(folder_).filePath(QString::fromLatin1(fileName));
}

void BaselineActivityReportQueue::load()
{
    entries_.clear();
    account_.reset();
    dirty_ = false;
    const QString path = filePath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QST_LOG_WARNING("The kept activity reports could not be read: {}", file.errorString());
        return;
    }
    const QByteArray bytes = file.read(maximumFileSize + 1);
    file.close();
    if (bytes.size() > maximumFileSize) {
        moveAside(QStringLiteral("it is larger than %1 bytes").arg(maximumFileSize));
        return;
    }
    std::deque<Entry> read;
    std::optional<std::string> account;
    try {
        const Json json = parseJson(bytes);
        if (required<int>(json, "format") != kReportQueueFormat) {
            throw JsonDecodeError("format", "unknown layout");
        }
        account = optional<std::string>(json, "account");
        const Json& reports = json.at("reports");
        if (!reports.is_array()) {
            throw JsonDecodeError("reports", "not a list");
        }
        for (const Json& report : reports) {
            read.push_back(decodeEntry(report));
        }
    } catch (const std::exception& error) {
        moveAside(QString::fromUtf8(error.what()));
        return;
    }
    for (Entry& entry : read) {
        entry.sequence = ++lastSequence_;
    }
    entries_ = std::move(read);
    account_ = std::move(account);
    dropExpired();
    dropBeyondCount();
}

void BaselineActivityReportQueue::setAccount(std::optional<std::string> account)
{
    if (account_ != account) {
        account_ = std::move(account);
        dirty_ = true;
    }
}

std::uint64_t BaselineActivityReportQueue::push(ActivityRecord activity, std::optional<std::int64_t> recordedAt)
{
    Entry entry { std::move(activity), recordedAt ? *recordedAt : millisecondsSince1970(clock_->now()),
        ++lastSequence_ };
    entries_.push_back(std::move(entry));
    dirty_ = true;
    dropBeyondCount();
    return lastSequence_;
}

bool BaselineActivityReportQueue::remove(std::uint64_t sequence)
{
    const auto found = std::find_if(
        entries_.begin(), entries_.end(), [sequence](const Entry& entry) { return entry.sequence == sequence; });
    if (found == entries_.end()) {
        return false;
    }
    entries_.erase(found);
    dirty_ = true;
    return true;
}

bool BaselineActivityReportQueue::dropExpired()
{
    const std::int64_t oldest = millisecondsSince1970(clock_->now())
        - std::chrono::duration_cast<std::chrono::milliseconds>(maximumAge).count();
    const auto expired = std::count_if(
        entries_.begin(), entries_.end(), [oldest](const Entry& entry) { return entry.recordedAt < oldest; });
    if (expired == 0) {
        return false;
    }
    std::erase_if(entries_, [oldest](const Entry& entry) { return entry.recordedAt < oldest; });
    dirty_ = true;
    QST_LOG_WARNING("{} activity reports older than {} days were dropped without reaching the service", expired,
        std::chrono::duration_cast<std::chrono::hours>(maximumAge).count() / 24);
    return true;
}

void BaselineActivityReportQueue::dropBeyondCount()
{
    if (entries_.size() <= maximumCount) {
        return;
    }
    const std::size_t excess = entries_.size() - maximumCount;
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(excess));
    dirty_ = true;
    QST_LOG_WARNING("{} of the oldest activity reports were dropped without reaching the service: at most {} are kept",
        excess, maximumCount);
}

void BaselineActivityReportQueue::clear(std::string_view reason)
{
    if (entries_.empty()) {
        return;
    }
    QST_LOG_WARNING("{} activity reports were dropped without reaching the service: {}", entries_.size(), reason);
    entries_.clear();
    dirty_ = true;
}

bool BaselineActivityReportQueue::save()
{
    const QString path = filePath();
    if (path.isEmpty()) {
        dirty_ = false;
        return true;
    }
    Json reports = Json::array();
    for (const Entry& entry : entries_) {
        reports.push_back(encodeEntry(entry));
    }
    QByteArray bytes;
    try {
        bytes = dumpJson(
            JsonWriter().put("format", kReportQueueFormat).put("account", account_).put("reports", reports).take());
    } catch (const std::exception& error) {
        QST_LOG_WARNING("The activity reports could not be kept: {}", error.what());
        return false;
    }
    PrivateFolder::make(folder_);
    QSaveFile file(path);
    // What the reports name says what the person struggles with: owner only, from the first byte on.
    const bool written = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.write(bytes) == bytes.size()
        && file.commit();
    if (!written) {
        QST_LOG_WARNING("The activity reports could not be kept in {}: {}", path, file.errorString());
        return false;
    }
    dirty_ = false;
    return true;
}

void BaselineActivityReportQueue::moveAside(const QString& reason)
{
    // Kept for inspection; the next write makes a fresh file in its place.
    const QString path = filePath();
    const QString base = path + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    QString aside = base;
    for (int n = 1; QFileInfo::exists(aside); ++n) {
        aside = base + QLatin1Char('-') + QString::number(n);
    }
    if (QFile::rename(path, aside)) {
        QST_LOG_WARNING("The kept activity reports are not used ({}); the file was moved to {}", reason, aside);
    } else {
        QST_LOG_WARNING("The kept activity reports are not used ({}) and could not be moved aside: {}", reason, path);
    }
}

} // namespace qst::baseline
