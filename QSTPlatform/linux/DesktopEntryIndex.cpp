#include "QSTPlatform/linux/DesktopEntryIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>

namespace qst {

namespace {

// The ".desktop" files below `directory`, sub-folders included, sorted by path within each
// folder, and the folders read; names starting with "." are skipped.
void collectFiles(const QString& directory, QStringList& files, QStringList& folders, int depth = 0)
{
    // Deep nesting here means a link loop or a broken tree, not applications.
    if (depth > 16) {
        return;
    }
    folders.append(directory);
    const QDir dir(directory);
    const QFileInfoList children
        = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    for (const QFileInfo& child : children) {
        if (child.fileName().startsWith(u'.')) {
            continue;
        }
        if (child.isDir()) {
            collectFiles(child.filePath(), files, folders, depth + 1);
        } else if (child.fileName().endsWith(QLatin1String(".desktop"))) {
            files.append(child.filePath());
        }
    }
}

} // namespace

QStringList DesktopEntryIndex::applicationDirectories()
{
    QStringList bases;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) {
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    bases.append(dataHome);
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) {
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) {
            bases.append(dir);
        }
    }
    QStringList directories;
    for (const QString& base : bases) {
        const QString directory = QDir::cleanPath(base + QStringLiteral("/applications"));
        if (!directories.contains(directory)) {
            directories.append(directory);
        }
    }
    return directories;
}

DesktopEntryIndex::DesktopEntryIndex(const QStringList& directories, std::stop_token stop)
{
    QSet<QString> seenDirectories;
    for (const QString& directory : directories) {
        if (stop.stop_requested()) {
            break;
        }
        const QString canonical = QFileInfo(directory).canonicalFilePath();
        if (canonical.isEmpty() || seenDirectories.contains(canonical)) {
            continue;
        }
        seenDirectories.insert(canonical);
        QStringList files;
        collectFiles(directory, files, folders_);
        const std::size_t firstOfDirectory = entries_.size();
        for (const QString& file : files) {
            if (stop.stop_requested()) {
                break;
            }
            const QString id = DesktopEntry::fileId(directory, file);
            if (id.isEmpty() || byId_.contains(id)) {
                continue;
            }
            auto entry = DesktopEntry::read(file, id);
            if (!entry) {
                continue; // unreadable or not an entry: the id stays free for a later directory
            }
            byId_.insert(id, entries_.size());
            entries_.push_back(std::move(*entry));
        }
        const std::size_t firstMatchable = applicationsByPrecedence_.size();
        for (std::size_t i = firstOfDirectory; i < entries_.size(); ++i) {
            if (entries_[i].isApplication()) {
                applicationsByPrecedence_.push_back(i);
            }
        }
        std::sort(applicationsByPrecedence_.begin() + std::ptrdiff_t(firstMatchable), applicationsByPrecedence_.end(),
            [this](std::size_t a, std::size_t b) { return entries_[a].id < entries_[b].id; });
    }
}

const DesktopEntry* DesktopEntryIndex::find(const QString& id) const
{
    const auto found = byId_.constFind(id);
    return found == byId_.constEnd() ? nullptr : &entries_[*found];
}

std::vector<DesktopEntry> DesktopEntryIndex::listedApplications() const
{
    std::vector<DesktopEntry> listed;
    for (const DesktopEntry& entry : entries_) {
        if (entry.isListedApplication()) {
            listed.push_back(entry);
        }
    }
    return listed;
}

std::optional<DesktopEntry> DesktopEntryIndex::match(
    const QString& instanceName, const QString& className, const QString& executable) const
{
    using Test = std::function<bool(const DesktopEntry&)>;
    // One field of an entry equal to `name`; an empty field never is.
    const auto equal = [](QString DesktopEntry::*field, const QString& name, Qt::CaseSensitivity cs) -> Test {
        return [field, name, cs](const DesktopEntry& entry) {
            const QString& value = entry.*field;
            return !value.isEmpty() && value.compare(name, cs) == 0;
        };
    };
    QStringList names;
    for (const QString& name : { className, instanceName }) {
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    std::vector<Test> tests;
    for (const QString& name : names) {
        tests.push_back(equal(&DesktopEntry::startupWMClass, name, Qt::CaseSensitive));
    }
    for (const QString& name : names) {
        tests.push_back(equal(&DesktopEntry::startupWMClass, name, Qt::CaseInsensitive));
        tests.push_back(equal(&DesktopEntry::id, name, Qt::CaseSensitive));
        tests.push_back(equal(&DesktopEntry::id, name, Qt::CaseInsensitive));
    }
    if (!executable.isEmpty()) {
        tests.push_back(equal(&DesktopEntry::executable, executable, Qt::CaseSensitive));
    }
    for (const Test& test : tests) {
        for (const std::size_t i : applicationsByPrecedence_) {
            if (test(entries_[i])) {
                return entries_[i];
            }
        }
    }
    return std::nullopt;
}

} // namespace qst
