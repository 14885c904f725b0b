#include "QSTPlatform/linux/DesktopEntryIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <functional>

namespace qst {

namespace {

// The ".desktop" files below `directory`, sub-folders included, sorted by path within each
// folder; names starting with "." are skipped.
void collectFiles(const QString& directory, QStringList& files, int depth = 0)
{
    // Deep nesting here means a link loop or a broken tree, not applications.
    if (depth > 16) {
        return;
    }
    const QDir dir(directory);
    const QFileInfoList children
        = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    for (const QFileInfo& child : children) {
        if (child.fileName().startsWith(u'.')) {
            continue;
        }
        if (child.isDir()) {
            collectFiles(child.filePath(), files, depth + 1);
        } else if (child.fileName().endsWith(QLatin1String(".desktop"))) {
            files.append(child.filePath());
        }
    }
}

bool isApplication(const DesktopEntry& entry)
{
    return !entry.hidden && entry.type == QLatin1String("Application");
}

} // namespace

QStringList DesktopEntryIndex::applicationDirectories()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

DesktopEntryIndex::DesktopEntryIndex(const QStringList& directories)
{
    QSet<QString> seenIds;
    QSet<QString> seenDirectories;
    for (const QString& directory : directories) {
        const QString canonical = QFileInfo(directory).canonicalFilePath();
        if (canonical.isEmpty() || seenDirectories.contains(canonical)) {
            continue;
        }
        seenDirectories.insert(canonical);
        QStringList files;
        collectFiles(directory, files);
        for (const QString& file : files) {
            const QString id = DesktopEntry::fileId(directory, file);
            if (id.isEmpty() || seenIds.contains(id)) {
                continue;
            }
            auto entry = DesktopEntry::read(file, id);
            if (!entry) {
                continue; // unreadable or not an entry: the id stays free for a later directory
            }
            seenIds.insert(id);
            entries_.push_back(std::move(*entry));
        }
    }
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

std::optional<DesktopEntry> DesktopEntryIndex::forWindowClass(
    const QString& instanceName, const QString& className) const
{
    const auto find = [this](const std::function<bool(const DesktopEntry&)>& matches) -> std::optional<DesktopEntry> {
        for (const DesktopEntry& entry : entries_) {
            if (isApplication(entry) && matches(entry)) {
                return entry;
            }
        }
        return std::nullopt;
    };
    QStringList names;
    for (const QString& name : { className, instanceName }) {
        if (!name.isEmpty() && !names.contains(name)) {
            names.append(name);
        }
    }
    for (const QString& name : names) {
        if (auto entry = find([&](const DesktopEntry& e) { return e.startupWMClass == name; })) {
            return entry;
        }
    }
    for (const QString& name : names) {
        if (auto entry = find([&](const DesktopEntry& e) { return e.id == name; })) {
            return entry;
        }
    }
    for (const QString& name : names) {
        if (auto entry = find([&](const DesktopEntry& e) { return e.id.compare(name, Qt::CaseInsensitive) == 0; })) {
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace qst
