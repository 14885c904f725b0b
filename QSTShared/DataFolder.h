#pragma once

#include <QString>

namespace qst {

// The application's data folder: its folder (SharedStrings::appFolderName) in the user's data
// location, ~/.local/share/Quellstay unless XDG_DATA_HOME names another. The logs, the usage
// history, the kept configuration, the report queue, the device identifier (without a keychain)
// and the data lock live there. It may be a symbolic link to a folder of the user's elsewhere
// (PrivateFolder). Nothing is made here.
class DataFolder {
public:
    // The folder's path; empty when the system names no data location.
    static QString path();

    // The name of `folder` that the system resolves it to, as its lock finds it: absolute, every
    // symbolic link on the way followed (the folder itself may be one), so that one folder reached
    // by two spellings (/home as a link to /var/home, another XDG_DATA_HOME that leads to it through
    // a link) has one name. A ".." after a link leads above the link's target, as it does for the
    // system. The part of it that does not exist yet is kept as written (its dots applied), after
    // the resolved name of the part that does. Empty for an empty `folder`.
    static QString canonical(const QString& folder);
};

} // namespace qst
