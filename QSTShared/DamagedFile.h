#pragma once

#include <QString>
#include <QStringList>

namespace qst {

// Sets aside a kept file that cannot be read, so that the next write starts afresh while what it
// held stays for inspection. One policy for every file the application keeps: one copy per file,
// "<file>.damaged", which the next damaged file replaces, readable by its owner only. What such a
// file holds (words, hosts, rules, reports) says what the person avoids, so copies are never
// multiplied: the copies that earlier versions stamped with a time ("<file>.damaged-<time>") are
// removed.
class DamagedFile {
public:
    static constexpr const char* suffix = ".damaged";

    // Where the copy of the file at `path` is kept.
    static QString copyPath(const QString& path);

    // Moves the file at `path` to copyPath(path), replacing the copy there, makes it 0600 and
    // removes the stamped copies (removeOldCopies). The copy's path; empty when there is no file
    // at `path` or it could not be moved (the file then stays where it is). A folder where a file
    // belongs is set aside the same way (0700, what it holds 0600).
    static QString setAside(const QString& path, const QStringList& olderSuffixes = {});

    // Moves the file at `path` to `copy`, replacing what is there, and makes it 0600: for a file
    // of a family that shares one copy (the parts of a journal). The copy's path; empty when there
    // is no file at `path` or it could not be moved.
    static QString setAsideAs(const QString& path, const QString& copy);

    // Removes the copies of the file at `path` that earlier versions kept: "<file>.damaged-*",
    // and "<file><suffix>" and "<file><suffix>-*" for each of `olderSuffixes`. The number removed.
    static int removeOldCopies(const QString& path, const QStringList& olderSuffixes = {});
};

} // namespace qst
