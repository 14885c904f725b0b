#include "QSTShared/PrivateFolder.h"

#include "QSTShared/Log.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace qst {

namespace {

namespace fs = std::filesystem;

constexpr fs::perms kFolderMode = fs::perms::owner_all;
constexpr fs::perms kFileMode = fs::perms::owner_read | fs::perms::owner_write;

fs::path toPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// Sets the mode of a folder or regular file when it differs; links and other kinds are left alone.
void restrict(const fs::path& path, const fs::file_status& status)
{
    fs::perms wanted;
    if (fs::is_directory(status)) {
        wanted = kFolderMode;
    } else if (fs::is_regular_file(status)) {
        wanted = kFileMode;
    } else {
        return;
    }
    if ((status.permissions() & fs::perms::mask) == wanted) {
        return;
    }
    std::error_code error;
    fs::permissions(path, wanted, fs::perm_options::replace, error);
    if (error) {
        QST_LOG_ERROR("The access rights of {} could not be restricted: {}", path.string(), error.message());
    }
}

PrivateFolder::Problem folderFailure(int error, const char* what, const QString& path)
{
    return { error,
        QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(error))),
        false };
}

PrivateFolder::Problem refusedFor(int error, const QString& message)
{
    return { error, message, true };
}

QByteArray withoutTrailingSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/')) {
        path.chop(1);
    }
    return path;
}

// The folder that holds the entry `path`.
QByteArray holderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return ".";
    }
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// Whether `owner` may be trusted with what the application keeps: the user, or the system.
bool isTrusted(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

// What a path names once the links on its way are followed, one by one.
struct Reached {
    // Nothing is there, not even a link.
    bool missing = false;
    // A link was followed to get there.
    bool throughLink = false;
    // What is there; a folder's owner and kind.
    struct stat status { };
    // Why it cannot be used.
    std::optional<PrivateFolder::Problem> problem;
};

// Links followed at most, as the system follows them.
constexpr int kMostLinks = 40;

// Follows the links at `name` one by one: each must lie in a folder of the user's (or the
// system's) and be theirs, or another user could make it name anything.
Reached followLinks(const QByteArray& name)
{
    const QString shown = QFile::decodeName(name);
    Reached reached;
    QByteArray current = name;
    for (int links = 0;; ++links) {
        if (::lstat(current.constData(), &reached.status) != 0) {
            const int error = errno;
            if (!reached.throughLink) {
                if (error == ENOENT || error == ENOTDIR || error == ELOOP) {
                    // A missing folder, or one below something else than a folder or below a loop of
                    // links: the folder above is judged.
                    reached.missing = true;
                } else {
                    reached.problem = folderFailure(error, "Could not look at the folder", shown);
                }
            } else if (error == ENOENT) {
                reached.problem = refusedFor(ENOENT,
                    QStringLiteral("%1 is a link to %2, which does not exist").arg(shown, QFile::decodeName(current)));
            } else {
                reached.problem = folderFailure(error, "Could not follow the link", shown);
            }
            return reached;
        }
        if (!S_ISLNK(reached.status.st_mode)) {
            return reached;
        }
        if (links == kMostLinks) {
            reached.problem
                = refusedFor(ELOOP, QStringLiteral("%1 is a chain of more than %2 links").arg(shown).arg(kMostLinks));
            return reached;
        }
        const QByteArray holder = holderOf(current);
        struct stat holderStatus { };
        if (::stat(holder.constData(), &holderStatus) != 0) {
            reached.problem = folderFailure(errno, "Could not follow the link", shown);
            return reached;
        }
        if (!isTrusted(reached.status.st_uid) || !isTrusted(holderStatus.st_uid)) {
            const QString link = QFile::decodeName(current);
            reached.problem = refusedFor(EACCES,
                link == shown
                    ? QStringLiteral("%1 is a link that another user can change").arg(shown)
                    : QStringLiteral("%1 leads through %2, a link that another user can change").arg(shown, link));
            return reached;
        }
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(current.constData(), target.data(), static_cast<size_t>(target.size()));
        if (length < 0 || length >= target.size()) {
            reached.problem = folderFailure(length < 0 ? errno : ENAMETOOLONG, "Could not follow the link", shown);
            return reached;
        }
        target.truncate(length);
        current = withoutTrailingSlash(target.startsWith('/') ? target : holder + '/' + target);
        reached.throughLink = true;
    }
}

enum class Use {
    // The folder the application keeps its files in: the user's own.
    itself,
    // A folder that one is made in: the user's own or the system's.
    above,
};

std::optional<PrivateFolder::Problem> judgeFolder(const Reached& reached, const QString& folder, Use use)
{
    const bool isDirectory = S_ISDIR(reached.status.st_mode);
    const uid_t owner = reached.status.st_uid;
    const bool isOwn = use == Use::itself ? owner == ::geteuid() : isTrusted(owner);
    if (reached.throughLink) {
        if (!isDirectory) {
            return refusedFor(ENOTDIR, QStringLiteral("%1 is a link to something other than a folder").arg(folder));
        }
        if (!isOwn) {
            return refusedFor(EACCES, QStringLiteral("%1 is a link to a folder of another user").arg(folder));
        }
        return std::nullopt;
    }
    if (!isDirectory) {
        return refusedFor(ENOTDIR, QStringLiteral("%1 is not a folder").arg(folder));
    }
    if (!isOwn) {
        return refusedFor(EACCES, QStringLiteral("%1 is a folder of another user").arg(folder));
    }
    return std::nullopt;
}

// Judges the nearest folder above `name` that exists, which a missing folder is made in.
std::optional<PrivateFolder::Problem> judgeNearestFolderAbove(const QByteArray& name)
{
    QByteArray above = name;
    while (above != "/" && above != ".") {
        above = holderOf(above);
        const Reached reached = followLinks(above);
        if (reached.problem) {
            return reached.problem;
        }
        if (!reached.missing) {
            return judgeFolder(reached, QFile::decodeName(above), Use::above);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<PrivateFolder::Problem> PrivateFolder::prepare(const QString& folder)
{
    if (folder.isEmpty()) {
        return Problem { ENOENT, QStringLiteral("No folder was named"), true };
    }
    const QByteArray name = withoutTrailingSlash(QFile::encodeName(folder));
    Reached found = followLinks(name);
    if (found.problem) {
        return found.problem;
    }
    if (found.missing) {
        // Made only inside a folder that can be used: never inside a refused one.
        if (std::optional<Problem> problem = judgeNearestFolderAbove(name)) {
            return problem;
        }
        std::error_code error;
        fs::create_directories(toPath(folder), error);
        if (error) {
            return folderFailure(error.value(), "Could not make the folder", folder);
        }
        found = followLinks(name);
        if (found.problem) {
            return found.problem;
        }
        if (found.missing) {
            return folderFailure(ENOENT, "Could not look at the folder", folder);
        }
    }
    if (std::optional<Problem> problem = judgeFolder(found, folder, Use::itself)) {
        return problem;
    }
    if (!found.throughLink) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(toPath(folder), error);
        if (!error) {
            restrict(toPath(folder), status);
        }
    }
    return std::nullopt;
}

void PrivateFolder::secure(const QString& folder)
{
    if (folder.isEmpty()) {
        return;
    }
    const fs::path root = toPath(folder);
    std::error_code error;
    const fs::file_status rootStatus = fs::symlink_status(root, error);
    if (error || !fs::is_directory(rootStatus)) {
        return;
    }
    restrict(root, rootStatus);
    // Symbolic links to folders are not followed (the default), so the walk stays in the folder.
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        std::error_code statusError;
        const fs::file_status status = walk->symlink_status(statusError);
        if (!statusError) {
            restrict(walk->path(), status);
        }
    }
    if (error) {
        QST_LOG_ERROR("The access rights below {} could not all be restricted: {}", root.string(), error.message());
    }
}

bool PrivateFolder::secureFile(const QString& path)
{
    const fs::path file = toPath(path);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (error || !fs::is_regular_file(status)) {
        return false;
    }
    restrict(file, status);
    return (fs::symlink_status(file, error).permissions() & fs::perms::mask) == kFileMode && !error;
}

} // namespace qst
