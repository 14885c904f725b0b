#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace qst {

// Writes the application's kept files so that a write that fails (a full disk, a disk that
// refuses writes) never takes the place of what was kept before, and so that what was written
// survives a power cut: every byte is written (a short write goes on with the rest, a write that
// fails ends it), the file is synced, and its folder is synced after a file was made, renamed or
// removed in it. Every failure is returned, never left unseen. Any thread.
class DurableFile {
public:
    // Why a write failed: the system's error number and a sentence that names the file.
    struct Failure {
        int error = 0;
        QString message;
        // The folder to write in is refused for what it is (PrivateFolder::Problem::refused), not
        // the disk.
        bool folderRefused = false;
    };
    // None when the write worked.
    using Result = std::optional<Failure>;

    // Replaces the file at `path` with `bytes`, readable by its owner only: written whole into a
    // new file in its folder, synced, renamed over it, and the folder synced. The new file has no
    // name while it is written where the system makes such files (O_TMPFILE on Linux); it is given
    // the writer's own name, ".<name>.quellstay-new-XXXXXX" (six letters or digits), a name that
    // no person picks, just before the rename. Elsewhere it has that name from the start. A
    // failure before the rename leaves the file at `path` as it was and removes the new file. A
    // failure of the folder's sync comes after the rename: the file then holds `bytes`, but a
    // power cut may still bring the old one back; the failure says so. What writes cut short by a
    // kill or a power cut left beside the file is removed first: regular files of the user's with
    // the writer's own name, except those that a write of this process is making. Nothing else is
    // removed, whatever its name.
    static Result replace(const QString& path, QByteArrayView bytes);

    // Writes all of `bytes` to the open file `fd` (of `path`, which the failure names).
    static Result writeAll(int fd, QByteArrayView bytes, const QString& path);
    // Syncs the file at `path` to the disk.
    static Result sync(const QString& path);
    // Syncs `folder`, so that the files made, renamed or removed in it stay so.
    static Result syncFolder(const QString& folder);
    // Removes the files at `paths` (a missing one counts as removed), then syncs their folder,
    // `folder`. The first failure; every file is tried.
    static Result remove(const QStringList& paths, const QString& folder);

    // Whether `failure` means that the disk has no room left.
    static bool isFull(const Failure& failure);
};

} // namespace qst
