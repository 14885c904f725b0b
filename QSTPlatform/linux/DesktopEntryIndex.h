#pragma once

#include "QSTPlatform/linux/DesktopEntry.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qst {

// The desktop entries of a list of applications directories, with the precedence of the XDG
// menu rules: the directories come in order of importance (the user's own first), and of several
// files with the same desktop-file id only the one in the first directory counts. A hidden entry
// therefore takes its id out of the list altogether, and a NoDisplay entry keeps its id but is
// not listed.
//
// Reads the file system when built; any thread.
class DesktopEntryIndex {
public:
    // The applications directories of this session in order of importance: the user's
    // ($XDG_DATA_HOME/applications), then those of $XDG_DATA_DIRS.
    static QStringList applicationDirectories();

    explicit DesktopEntryIndex(const QStringList& directories = applicationDirectories());

    // Every entry that counts, hidden and NoDisplay ones included: the first directory's entries
    // first, each directory's in the order of their paths. Hidden files and folders (names
    // starting with ".") are not visited.
    const std::vector<DesktopEntry>& entries() const { return entries_; }

    // The applications the user can pick (DesktopEntry::isListedApplication), in entries() order.
    std::vector<DesktopEntry> listedApplications() const;

    // The application entry of a running application, from its window's class (WM_CLASS: the
    // instance and the class name): the entry whose StartupWMClass equals the class or the
    // instance, else the one whose id does, else the one whose id does when compared without
    // regard to case. Hidden entries never match.
    std::optional<DesktopEntry> forWindowClass(const QString& instanceName, const QString& className) const;

private:
    std::vector<DesktopEntry> entries_;
};

} // namespace qst
