#pragma once

#include <QString>

namespace qst {

// Keeps the application's folders private to the user: folders 0700, files 0600. What the
// application keeps there (logs, the usage history, preferences, the device identifier) tells
// what the user does and avoids.
class PrivateFolder {
public:
    // Makes `folder` where missing (with its parents) and sets it to 0700. False when it cannot be
    // made.
    static bool make(const QString& folder);

    // Sets `folder` and every folder below it to 0700 and every file below it to 0600. Symbolic
    // links are left alone and not followed. Nothing happens when the folder does not exist.
    static void secure(const QString& folder);

    // Sets the file at `path` to 0600 when it exists and is no symbolic link. False when that
    // failed.
    static bool secureFile(const QString& path);
};

} // namespace qst
