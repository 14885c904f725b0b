#pragma once

#include <QString>

#include <optional>

namespace qst {

// Keeps the application's folders private to the user: folders 0700, files 0600. What the
// application keeps there (logs, the usage history, preferences, the device identifier) tells
// what the user does and avoids.
//
// A folder of the application may be a symbolic link to a folder elsewhere (a dotfiles manager, a
// folder moved to another disk): the link is followed when the folder it names is the user's own.
// That folder is used as it is found: the user chose it, and it may hold more than what the
// application keeps there, so its mode and what else it holds are left alone. A chain of links is
// judged link by link: each one must lie in a folder of the user's (or the system's) and be theirs,
// since whoever may change a link decides where the application writes.
class PrivateFolder {
public:
    // Why a folder cannot be used: the system's error number and a sentence that names the folder
    // and the cause.
    struct Problem {
        int error = 0;
        QString message;
        // The folder is refused for what it is (not a folder, a link to nothing, of another user, a
        // link that another user can change), rather than because the system failed to look at it
        // or to make it (a full disk, a disk that refuses writes).
        bool refused = false;
    };

    // Makes `folder` where missing (with its parents) and sets it to 0700, or sets a folder found
    // there to 0700. A symbolic link there is followed: the folder it names is used, unchanged.
    // None when the folder can be used; otherwise why not: nothing named, something else than a
    // folder there (a file, a link to a file or to nothing), a folder of another user, or a link
    // that another user can change. A missing folder is made only inside a folder that can be used
    // so (the user's own, or the system's, reached by such links): nothing is made inside a refused
    // one, and the refusal names that one.
    static std::optional<Problem> prepare(const QString& folder);
    // Whether prepare() found the folder usable.
    static bool make(const QString& folder) { return !prepare(folder); }

    // Sets `folder` and every folder below it to 0700 and every file below it to 0600. Symbolic
    // links are left alone and not followed, `folder` itself too. Nothing happens when the folder
    // does not exist.
    static void secure(const QString& folder);

    // Sets the file at `path` to 0600 when it exists and is no symbolic link. False when that
    // failed.
    static bool secureFile(const QString& path);
};

} // namespace qst
