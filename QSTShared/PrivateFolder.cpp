#include "QSTShared/PrivateFolder.h"

#include "QSTShared/Log.h"

#include <filesystem>
#include <system_error>

namespace qst {

namespace {

namespace fs = std::filesystem;

constexpr fs::perms kFolderMode = fs::perms::owner_all;
constexpr fs::perms kFileMode = fs::perms::owner_read | fs::perms::owner_write;

fs::path toPath(const QString& path)
{
    return fs::path(path.toStdString());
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

bool PrivateFolder::make(const QString& folder)
{
    if (folder.isEmpty()) {
        return false;
    }
    const fs::path path = toPath(folder);
    std::error_code error;
    fs::create_directories(path, error);
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::is_directory(status)) {
        return false;
    }
    restrict(path, status);
    return true;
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
