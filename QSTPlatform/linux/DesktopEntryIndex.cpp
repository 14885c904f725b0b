#include "QSTPlatform/linux/DesktopEntryIndex.h"

#include "QSTShared/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <dirent.h>
#include <exception>
#include <linux/magic.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <thread>

namespace qst {

namespace {

const QLatin1StringView kSuffix(".desktop");

// `text` with the case of each of its characters folded as QString::compare folds it when it
// ignores case: two texts that compare equal ignoring case have the same key, and no others do.
// A text that folding leaves as it is shares its characters with its key.
QString foldedKey(const QString& text)
{
    QList<uint> characters = text.toUcs4();
    bool changed = false;
    for (uint& character : characters) {
        const uint folded = QChar::toCaseFolded(character);
        changed = changed || folded != character;
        character = folded;
    }
    return changed ? QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size())
                   : text;
}

// Keeps `i` under `key` unless an entry before it is there already; an empty key names nothing.
void addFirst(QHash<QString, std::size_t>& keys, const QString& key, std::size_t i)
{
    if (!key.isEmpty() && !keys.contains(key)) {
        keys.insert(key, i);
    }
}

// What a folder is, whatever path reaches it.
struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    auto operator<=>(const FolderIdentity&) const = default;
};

// One name of a folder: an entry file or a folder below it, either maybe reached through a link.
struct Child {
    QString name;
    bool folder = false;
    bool link = false;
};

// The entry files (".desktop") and folders right in a folder, by name; names starting with "."
// are left out.
struct Listing {
    FolderIdentity identity;
    std::vector<Child> children;
    // How many names the folder holds (of any kind, hidden ones included), and whether it holds
    // more than the listing was allowed to look at.
    int names = 0;
    bool cut = false;
};

// Whether `key` comes here for the first time in this process: what is logged once.
bool firstTime(const QString& key)
{
    static std::mutex mutex;
    static std::set<QString> seen;
    const std::lock_guard lock(mutex);
    return seen.insert(key).second;
}

// Whether `folder` is `target` or lies below it.
bool within(const QString& folder, const QString& target)
{
    return target == u"/" || folder == target || folder.startsWith(target + u'/');
}

// Whether the folder at `path` (its links resolved) belongs to one of the kernel's file systems,
// which show processes, devices and the kernel's state, never applications.
bool inKernelFileSystem(const QString& path)
{
    for (const QLatin1StringView top :
        { QLatin1StringView("/proc"), QLatin1StringView("/sys"), QLatin1StringView("/dev") }) {
        if (within(path, top)) {
            return true;
        }
    }
    struct statfs system { };
    if (::statfs(QFile::encodeName(path).constData(), &system) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
        return true;
    default:
        return false;
    }
}

// The identity of the folder at `path` (where a link leads); none when there is no folder there.
std::optional<FolderIdentity> identityOf(const QByteArray& encodedPath)
{
    struct stat status { };
    if (::stat(encodedPath.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    return FolderIdentity { quint64(status.st_dev), quint64(status.st_ino) };
}

// The listing of the folder at `path`, of its first `mostNames` names; none when it cannot be
// listed.
std::optional<Listing> listFolder(const QString& path, int mostNames)
{
    const QByteArray encoded = QFile::encodeName(path);
    DIR* directory = ::opendir(encoded.constData());
    if (!directory) {
        return std::nullopt;
    }
    Listing listing;
    struct stat own { };
    if (::fstat(::dirfd(directory), &own) != 0) {
        ::closedir(directory);
        return std::nullopt;
    }
    listing.identity = { quint64(own.st_dev), quint64(own.st_ino) };
    std::vector<Child>& children = listing.children;
    while (const dirent* item = ::readdir(directory)) {
        const bool self
            = item->d_name[0] == '.' && (item->d_name[1] == 0 || (item->d_name[1] == '.' && item->d_name[2] == 0));
        if (self) {
            continue;
        }
        if (listing.names == mostNames) {
            listing.cut = true;
            break;
        }
        ++listing.names;
        if (item->d_name[0] == '.') {
            continue;
        }
        const QByteArray itemPath = encoded + '/' + item->d_name;
        bool folder = item->d_type == DT_DIR;
        bool file = item->d_type == DT_REG;
        bool link = item->d_type == DT_LNK;
        if (item->d_type == DT_UNKNOWN) {
            // What the listing did not tell.
            struct stat status { };
            link = ::lstat(itemPath.constData(), &status) == 0 && S_ISLNK(status.st_mode);
            folder = !link && S_ISDIR(status.st_mode);
            file = !link && S_ISREG(status.st_mode);
        }
        if (link) {
            // What a link leads to.
            struct stat status { };
            if (::stat(itemPath.constData(), &status) == 0) {
                folder = S_ISDIR(status.st_mode);
                file = S_ISREG(status.st_mode);
            }
        }
        if (!folder && !file) {
            continue;
        }
        QString name = QFile::decodeName(item->d_name);
        if (folder || name.endsWith(kSuffix)) {
            children.push_back({ std::move(name), folder, link });
        }
    }
    ::closedir(directory);
    std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.name < b.name; });
    return listing;
}

} // namespace

// One name of a folder as it was read: an entry (a file that could be read as one) or the path of
// a folder below.
struct DesktopEntryIndex::FolderItem {
    std::optional<DesktopEntry> entry;
    QString folder;
    // The entry's id and window class with their case folded (foldedKey), made once as it is read:
    // every index that holds the entry looks it up by them, and shares them.
    QString foldedId;
    QString foldedWMClass;
};

// What one folder below an applications directory held when it was read: its entries and the
// folders below it, in the order of their names.
struct DesktopEntryIndex::Folder {
    // The applications directory it lies in, and how deep below it.
    QString directory;
    int depth = 0;
    FolderIdentity identity;
    // How many names it holds, and how many of them are entry files (read or not).
    int names = 0;
    int entryFiles = 0;
    // The names of its entry files that could not be read as entries, in their order.
    std::vector<QString> unreadable;
    // Each is an entry (a file that could be read as one) or the path of a folder below.
    using Item = FolderItem;
    std::vector<Item> items;
};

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

// The folders of one read by their identity, each with the path it is read under: a folder is read
// once, under the first path that reaches it (the directories first, then the folders below them
// in the order of their names), however many links lead to it.
struct DesktopEntryIndex::Reading {
    // What the folders of a directory read hold, against the bounds.
    struct Count {
        int folders = 0;
        int entryFiles = 0;
        int names = 0;
    };

    Reading(const QStringList& directories, const Bounds& bounds) : bounds(bounds)
    {
        // A link may not lead to where the directories are, or above: to their data folders or a
        // folder above them (the root), or to the home folder, which holds the user's data folder.
        for (const QString& directory : directories) {
            const QString dataFolder = QFileInfo(QFileInfo(directory).absolutePath()).canonicalFilePath();
            if (!dataFolder.isEmpty()) {
                guarded.emplace_back(dataFolder, "it leads to a data folder of the applications folders or above it");
            }
        }
        const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
        if (!home.isEmpty()) {
            guarded.emplace_back(home, "it leads to the home folder or above it");
        }
    }

    // Whether the link at `path` to a folder is followed; the log says once why one is not.
    bool follows(const QString& path) const
    {
        const QString target = QFileInfo(path).canonicalFilePath();
        if (target.isEmpty()) {
            return false;
        }
        const char* reason = nullptr;
        for (const auto& [folder, why] : guarded) {
            if (within(folder, target)) {
                reason = why;
                break;
            }
        }
        if (!reason && inKernelFileSystem(target)) {
            reason = "it leads into a file system of the kernel";
        }
        if (reason && firstTime(QStringLiteral("link|") + path)) {
            QST_LOG_INFO("Desktop entries: the link {} to {} is not followed: {}", path.toStdString(),
                target.toStdString(), reason);
        }
        return !reason;
    }

    // Logs once per directory and bound that `directory` reached the bound `most` of `what`.
    static void reached(const QString& directory, const char* what, int most)
    {
        if (firstTime(QStringLiteral("bound|%1|%2").arg(directory, QLatin1StringView(what)))) {
            QST_LOG_WARNING("Desktop entries: the applications folder {} with the links in it holds more than {} "
                            "{}: the others are not read",
                directory.toStdString(), most, what);
        }
    }

    // Logs once per directory that `directory` holds folders deeper than `deepest`, the deepest read.
    static void reachedDepth(const QString& directory, int deepest)
    {
        if (firstTime(QStringLiteral("bound|%1|depth").arg(directory))) {
            QST_LOG_WARNING("Desktop entries: the applications folder {} with the links in it holds folders more "
                            "than {} levels deep: what lies deeper is not read",
                directory.toStdString(), deepest);
        }
    }

    Bounds bounds;
    std::map<FolderIdentity, QString> paths;
    // Whether a folder was left to the path it is read under.
    bool leftToAnotherPath = false;
    std::vector<std::pair<QString, const char*>> guarded;
    std::map<QString, Count> counts;
    // Every folder listed (read here or left to another path).
    std::set<FolderIdentity> listed;
    // Whether a stop came before every folder was read.
    bool stopped = false;

    // Whether the folder `identity`, reached at `path`, is read under another path that still
    // leads to it (a folder that moved is read at its new place).
    bool readElsewhere(const FolderIdentity& identity, const QString& path) const
    {
        const auto found = paths.find(identity);
        return found != paths.end() && found->second != path
            && identityOf(QFile::encodeName(found->second)) == identity;
    }
};

// The folders added to an index so far, by what they are.
struct DesktopEntryIndex::Placed {
    std::set<FolderIdentity> folders;
};

DesktopEntryIndex::DesktopEntryIndex(const QStringList& directories, std::stop_token stop, const Progress& progress,
    const BeforeDirectory& beforeDirectory, const Bounds& bounds)
    : bounds_(bounds)
{
    // What a read of the directories starts from: each directory is read as itself, and a link from
    // another one to it is not followed.
    Reading start(directories, bounds);
    QStringList existing;
    QSet<QString> seenDirectories;
    for (const QString& directory : directories) {
        const QString canonical = QFileInfo(directory).canonicalFilePath();
        if (canonical.isEmpty() || seenDirectories.contains(canonical)) {
            continue;
        }
        seenDirectories.insert(canonical);
        existing.append(directory);
        if (const auto identity = identityOf(QFile::encodeName(directory))) {
            start.paths.emplace(*identity, directory);
        }
    }

    // The reads stop with `stop`, and all of them once one fails.
    std::stop_source stopReads;
    const std::stop_callback forwardStop(stop, [&stopReads] { stopReads.request_stop(); });
    const std::stop_token reads = stopReads.get_token();

    // Each directory's read on its own: what it read, under the folders it read.
    struct Walk {
        Reading reading;
        Folders read;
        std::shared_ptr<const Folder> root;
        bool ended = false;
    };
    std::vector<Walk> walks(std::size_t(existing.size()), Walk { start, {}, {}, false });
    std::mutex mutex;
    std::condition_variable_any changed;
    // The directories in the order their reads ended.
    std::vector<qsizetype> ended;
    std::exception_ptr failure;
    std::atomic<qsizetype> next = 0;
    const auto readDirectories = [&] {
        try {
            for (qsizetype i = next++; i < existing.size() && !reads.stop_requested(); i = next++) {
                const QString& directory = existing.at(i);
                Walk& walk = walks[std::size_t(i)];
                if (beforeDirectory) {
                    beforeDirectory(directory, reads);
                }
                walk.root = readFolder(walk.reading, walk.read, directory, directory, 0, reads);
                if (walk.root) {
                    walk.read.insert(directory, walk.root);
                }
                {
                    const std::lock_guard lock(mutex);
                    walk.ended = true;
                    ended.push_back(i);
                }
                changed.notify_all();
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
            stopReads.request_stop();
            changed.notify_all();
        }
    };
    {
        // The directories are few: a thread each. Where a thread cannot be had, those that could be
        // read the others; where none could, this thread reads them all, one after the other.
        std::vector<std::jthread> readers;
        const qsizetype wanted = std::min<qsizetype>(existing.size(), kMostReadingThreads);
        for (qsizetype i = 0; i < wanted; ++i) {
            try {
                readers.emplace_back(readDirectories);
            } catch (const std::system_error& error) {
                QST_LOG_WARNING("Desktop entries: no thread to read an applications folder on ({}): {} threads read "
                                "them",
                    error.what(), std::max<std::size_t>(readers.size(), 1));
                break;
            }
        }
        if (readers.empty()) {
            readDirectories();
        }
        // What is read so far names windows while a large or slow directory is read: each directory
        // that ends before the last gives out what the directories ended so far hold, in turn.
        std::unique_lock lock(mutex);
        std::size_t given = 0;
        const std::size_t parts = std::max<std::size_t>(std::size_t(existing.size()), 1) - 1;
        try {
            while (given < parts && changed.wait(lock, reads, [&] { return ended.size() > given; })) {
                const qsizetype last = ended[given++];
                if (!progress || !walks[std::size_t(last)].root) {
                    continue;
                }
                // Only the walks that have ended are looked at: the others are still written by
                // their threads.
                std::vector<qsizetype> endedSoFar(ended.cbegin(), ended.cbegin() + std::ptrdiff_t(given));
                std::sort(endedSoFar.begin(), endedSoFar.end());
                QStringList partDirectories;
                std::vector<const Folders*> partReads;
                for (const qsizetype i : endedSoFar) {
                    const Walk& walk = walks[std::size_t(i)];
                    if (walk.root) {
                        partDirectories.append(existing.at(i));
                        partReads.push_back(&walk.read);
                    }
                }
                lock.unlock();
                // What a directory's read holds does not change once it has ended.
                Folders partRead;
                for (const Folders* read : partReads) {
                    partRead.insert(*read);
                }
                progress(std::shared_ptr<const DesktopEntryIndex>(
                    new DesktopEntryIndex(partDirectories, partRead, bounds, reads)));
                lock.lock();
            }
        } catch (...) {
            // The reads under way end before the failure goes on.
            stopReads.request_stop();
            throw;
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }

    // The directories in order of importance, as a read of one after the other would have them: a
    // directory's own read stands unless it met a folder that a directory before it read (under
    // another path than the directory's own read knew), or its paths are among theirs; such a
    // directory is read again here, after those before it.
    Reading inOrder = start;
    for (qsizetype i = 0; i < existing.size(); ++i) {
        const QString& directory = existing.at(i);
        Walk& walk = walks[std::size_t(i)];
        if (!walk.ended || stop.stop_requested()) {
            complete_ = false;
            break;
        }
        complete_ = complete_ && !walk.reading.stopped;
        const bool metEarlier = std::any_of(
            walk.reading.listed.cbegin(), walk.reading.listed.cend(), [&](const FolderIdentity& identity) {
                const auto now = inOrder.paths.find(identity);
                const auto alone = start.paths.find(identity);
                return now != inOrder.paths.cend() && (alone == start.paths.cend() || alone->second != now->second);
            });
        const bool nested = std::any_of(directories_.cbegin(), directories_.cend(),
            [&](const QString& before) { return within(before, directory) || within(directory, before); });
        if (metEarlier || nested) {
            if (auto folder = readFolder(inOrder, read_, directory, directory, 0, stop)) {
                directories_.append(directory);
                read_.insert(directory, std::move(folder));
            }
            complete_ = complete_ && !inOrder.stopped;
            continue;
        }
        for (const auto& [identity, path] : walk.reading.paths) {
            const auto alone = start.paths.find(identity);
            if (alone == start.paths.cend() || alone->second != path) {
                inOrder.paths.insert_or_assign(identity, path);
            }
        }
        inOrder.leftToAnotherPath = inOrder.leftToAnotherPath || walk.reading.leftToAnotherPath;
        if (walk.root) {
            directories_.append(directory);
            read_.insert(walk.read);
        }
    }
    secondPaths_ = inOrder.leftToAnotherPath;
    build(stop);
}

DesktopEntryIndex::DesktopEntryIndex(
    const QStringList& directories, const Folders& read, const Bounds& bounds, std::stop_token stop)
    : directories_(directories), bounds_(bounds), read_(read), complete_(false)
{
    build(stop, true);
}

DesktopEntryIndex::DesktopEntryIndex(
    const DesktopEntryIndex& previous, const std::vector<FolderChange>& changes, std::stop_token stop)
    : directories_(previous.directories_),
      bounds_(previous.bounds_),
      read_(previous.read_),
      complete_(previous.complete_)
{
    Reading reading(directories_, bounds_);
    const auto count = [&reading](const Folder& folder, int sign) {
        Reading::Count& counted = reading.counts[folder.directory];
        counted.folders += sign;
        counted.entryFiles += sign * folder.entryFiles;
        counted.names += sign * folder.names;
    };
    for (auto folder = read_.cbegin(); folder != read_.cend(); ++folder) {
        reading.paths.emplace((*folder)->identity, folder.key());
        count(**folder, 1);
    }
    bool folderLost = false;
    for (const FolderChange& change : changes) {
        if (stop.stop_requested()) {
            complete_ = false;
            break;
        }
        const QString& path = change.folder;
        const auto before = previous.read_.constFind(path);
        if (before == previous.read_.constEnd()) {
            continue; // not one of these folders
        }
        // The folders below it stay as they were read, but for new ones; so do its entry files but
        // for those that changed, when they are told.
        count(**before, -1);
        const QSet<QString> changedNames(change.names.cbegin(), change.names.cend());
        auto folder = readFolder(reading, read_, (*before)->directory, path, (*before)->depth, stop,
            change.names.isEmpty() ? nullptr : before->get(), &changedNames);
        folderLost = folderLost || !folder;
        for (const Folder::Item& item : (*before)->items) {
            folderLost = folderLost
                || (!item.folder.isEmpty() && folder
                    && std::none_of(folder->items.cbegin(), folder->items.cend(),
                        [&item](const Folder::Item& now) { return now.folder == item.folder; }));
        }
        if (folder) {
            read_.insert(path, std::move(folder));
        } else {
            read_.remove(path);
        }
    }
    complete_ = complete_ && !reading.stopped;
    secondPaths_ = previous.secondPaths_ || reading.leftToAnotherPath;
    // A folder that is read under one path of several and goes (a link removed, a folder moved
    // away) may leave one of the others to read: all is read anew.
    if (folderLost && previous.secondPaths_ && !stop.stop_requested()) {
        *this = DesktopEntryIndex(previous.directories_, stop, {}, {}, bounds_);
        return;
    }
    build(stop);
}

DesktopEntryIndex::DesktopEntryIndex(DesktopEntryIndex&&) noexcept = default;
DesktopEntryIndex& DesktopEntryIndex::operator=(DesktopEntryIndex&&) noexcept = default;
DesktopEntryIndex::~DesktopEntryIndex() = default;

std::shared_ptr<const DesktopEntryIndex::Folder> DesktopEntryIndex::readFolder(Reading& reading, Folders& read,
    const QString& directory, const QString& path, int depth, std::stop_token stop, const Folder* before,
    const QSet<QString>* changedNames)
{
    const Bounds& bounds = reading.bounds;
    if (depth > bounds.deepestFolder) {
        Reading::reachedDepth(directory, bounds.deepestFolder);
        return nullptr;
    }
    Reading::Count& counted = reading.counts[directory];
    if (counted.folders >= bounds.mostFolders) {
        Reading::reached(directory, "folders", bounds.mostFolders);
        return nullptr;
    }
    std::optional<Listing> listing = listFolder(path, std::max(0, bounds.mostNames - counted.names));
    // A folder read under another path (a link back into the tree, or a second link to one
    // folder) is not read again here.
    if (!listing) {
        return nullptr;
    }
    reading.listed.insert(listing->identity);
    if (reading.readElsewhere(listing->identity, path)) {
        reading.leftToAnotherPath = true;
        return nullptr;
    }
    ++counted.folders;
    counted.names += listing->names;
    if (listing->cut) {
        Reading::reached(directory, "names", bounds.mostNames);
    }
    reading.paths.insert_or_assign(listing->identity, path);
    auto folder = std::make_shared<Folder>();
    folder->directory = directory;
    folder->depth = depth;
    folder->identity = listing->identity;
    folder->names = listing->names;
    // The id of a file here: its path below the directory with "-" for "/", without ".desktop".
    QString idPrefix = path.mid(directory.size() + 1);
    idPrefix.replace(u'/', u'-');
    if (!idPrefix.isEmpty()) {
        idPrefix.append(u'-');
    }
    // What was read before of the entry files that did not change, by their names without
    // ".desktop": they keep the entry read then, or stay unread when they could not be read as
    // entries then; the others are new here (or were beyond the bound) and are read. A folder that
    // is another one now is read whole.
    const bool keepUnchanged = before && changedNames && before->identity == listing->identity;
    QHash<QStringView, const Folder::Item*> unchanged;
    if (keepUnchanged) {
        unchanged.reserve(qsizetype(before->items.size()));
        for (const Folder::Item& item : before->items) {
            if (item.entry) {
                unchanged.insert(QStringView(item.entry->id).mid(idPrefix.size()), &item);
            }
        }
    }
    for (const Child& child : listing->children) {
        if (stop.stop_requested()) {
            reading.stopped = true;
            break;
        }
        const QString childPath = path + u'/' + child.name;
        if (child.folder) {
            // A folder read before keeps what was read of it; a new one is read.
            if (read.contains(childPath)) {
                folder->items.push_back({ std::nullopt, childPath, {}, {} });
            } else if (child.link && !reading.follows(childPath)) {
                continue;
            } else if (auto below = readFolder(reading, read, directory, childPath, depth + 1, stop)) {
                read.insert(childPath, std::move(below));
                folder->items.push_back({ std::nullopt, childPath, {}, {} });
            }
            continue;
        }
        ++folder->entryFiles;
        if (counted.entryFiles >= bounds.mostEntryFiles) {
            Reading::reached(directory, "desktop entries", bounds.mostEntryFiles);
            continue;
        }
        ++counted.entryFiles;
        const QStringView stem = QStringView(child.name).chopped(kSuffix.size());
        if (keepUnchanged && !changedNames->contains(child.name)) {
            if (const auto kept = unchanged.constFind(stem); kept != unchanged.constEnd()) {
                folder->items.push_back(**kept);
                continue;
            }
            if (std::binary_search(before->unreadable.cbegin(), before->unreadable.cend(), child.name)) {
                folder->unreadable.push_back(child.name);
                continue;
            }
        }
        // Unreadable or not an entry: the id stays free for a later directory.
        if (auto entry = DesktopEntry::read(childPath, idPrefix + stem.toString())) {
            QString foldedId = foldedKey(entry->id);
            QString foldedWMClass = foldedKey(entry->startupWMClass);
            folder->items.push_back({ std::move(entry), QString(), std::move(foldedId), std::move(foldedWMClass) });
        } else {
            folder->unreadable.push_back(child.name);
        }
    }
    return folder;
}

bool DesktopEntryIndex::addFolder(
    const Folder& folder, std::stop_token stop, Placed* placed, std::vector<const FolderItem*>& added)
{
    bool watched = folder.entryFiles > 0 || folder.names == 0;
    for (const Folder::Item& item : folder.items) {
        if (stop.stop_requested()) {
            complete_ = false;
            return watched;
        }
        if (item.entry) {
            if (!byId_.contains(item.entry->id)) {
                byId_.insert(item.entry->id, entries_.size());
                entries_.push_back(*item.entry);
                added.push_back(&item);
            }
            continue;
        }
        const auto below = read_.constFind(item.folder);
        if (below != read_.constEnd() && (!placed || placed->folders.insert((*below)->identity).second)) {
            folders_.append(item.folder);
            const qsizetype at = entryFolders_.size();
            if (addFolder(**below, stop, placed, added)) {
                entryFolders_.insert(at, item.folder);
                watched = true;
            }
        }
    }
    return watched;
}

void DesktopEntryIndex::build(std::stop_token stop, bool eachFolderOnce)
{
    Placed placed;
    // The items of entries_, in their order.
    std::vector<const FolderItem*> added;
    // The application entries in the order of match(): by directory, then by id.
    std::vector<std::size_t> byPrecedence;
    for (const QString& directory : std::as_const(directories_)) {
        const auto folder = read_.constFind(directory);
        if (folder == read_.constEnd() || (eachFolderOnce && !placed.folders.insert((*folder)->identity).second)) {
            continue;
        }
        const std::size_t firstOfDirectory = entries_.size();
        if (stop.stop_requested()) {
            complete_ = false;
            break;
        }
        folders_.append(directory);
        entryFolders_.append(directory);
        addFolder(**folder, stop, eachFolderOnce ? &placed : nullptr, added);
        const std::size_t firstMatchable = byPrecedence.size();
        for (std::size_t i = firstOfDirectory; i < entries_.size(); ++i) {
            if (entries_[i].isApplication()) {
                byPrecedence.push_back(i);
            }
        }
        std::sort(byPrecedence.begin() + std::ptrdiff_t(firstMatchable), byPrecedence.end(),
            [this](std::size_t a, std::size_t b) { return entries_[a].id < entries_[b].id; });
    }
    for (const std::size_t i : byPrecedence) {
        const DesktopEntry& entry = entries_[i];
        addFirst(byWMClass_, entry.startupWMClass, i);
        addFirst(byFoldedWMClass_, added[i]->foldedWMClass, i);
        addFirst(byFoldedId_, added[i]->foldedId, i);
        addFirst(byExecutable_, entry.executable, i);
    }
    // What is no longer below a directory (a folder removed with its parent) is forgotten.
    const QSet<QString> reached(folders_.cbegin(), folders_.cend());
    read_.removeIf([&reached](const auto& item) { return !reached.contains(item.key()); });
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
    const auto first = [this](const QHash<QString, std::size_t>& keys, const QString& key) -> const DesktopEntry* {
        const auto found = keys.constFind(key);
        return found == keys.constEnd() ? nullptr : &entries_[*found];
    };
    QStringList names;
    for (const QString& name : { className, instanceName }) {
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    for (const QString& name : std::as_const(names)) {
        if (const DesktopEntry* entry = first(byWMClass_, name)) {
            return *entry;
        }
    }
    for (const QString& name : std::as_const(names)) {
        const QString folded = foldedKey(name);
        if (const DesktopEntry* entry = first(byFoldedWMClass_, folded)) {
            return *entry;
        }
        if (const DesktopEntry* entry = find(name); entry && entry->isApplication()) {
            return *entry;
        }
        if (const DesktopEntry* entry = first(byFoldedId_, folded)) {
            return *entry;
        }
    }
    if (const DesktopEntry* entry = executable.isEmpty() ? nullptr : first(byExecutable_, executable)) {
        return *entry;
    }
    return std::nullopt;
}

} // namespace qst
