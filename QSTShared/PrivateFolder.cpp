#include "QSTShared/PrivateFolder.h"

#include "QSTShared/Log.h"

#include <QFile>

#include <cerrno>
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

} // namespace

std::optional<PrivateFolder::Problem> PrivateFolder::prepare(const QString& folder)
{
    if (folder.isEmpty()) {
        return Problem { ENOENT, QStringLiteral("No folder was named") };
    }
    const QByteArray name = QFile::encodeName(folder);
    const auto failed = [&folder](int error, const char* what) {
        return Problem { error,
            QStringLiteral("%1 %2: %3")
                .arg(QString::fromLatin1(what), folder, QString::fromLocal8Bit(std::strerror(error))) };
    };
    const auto refused = [&folder](int error, const char* what) {
        return Problem { error, QStringLiteral("%1 %2").arg(folder, QString::fromLatin1(what)) };
    };
    struct stat found { };
    if (::lstat(name.constData(), &found) != 0) {
        if (errno != ENOENT) {
            return failed(errno, "Could not look at the folder");
        }
        std::error_code error;
        fs::create_directories(toPath(folder), error);
        if (error) {
            return failed(error.value(), "Could not make the folder");
        }
        if (::lstat(name.constData(), &found) != 0) {
            return failed(errno, "Could not look at the folder");
        }
    }
    if (S_ISLNK(found.st_mode)) {
        // The folder that the link names, as the user set it up: used, never changed.
        struct stat target { };
        if (::stat(name.constData(), &target) != 0) {
            return failed(errno, "Could not follow the link");
        }
        if (!S_ISDIR(target.st_mode)) {
            return refused(ENOTDIR, "is a link to something other than a folder");
        }
        if (target.st_uid != ::geteuid()) {
            return refused(EACCES, "is a link to a folder of another user");
        }
        return std::nullopt;
    }
    if (!S_ISDIR(found.st_mode)) {
        return refused(ENOTDIR, "is not a folder");
    }
    if (found.st_uid != ::geteuid()) {
        return refused(EACCES, "is a folder of another user");
    }
    std::error_code error;
    const fs::file_status status = fs::symlink_status(toPath(folder), error);
    if (!error) {
        restrict(toPath(folder), status);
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
