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
};

} // namespace qst
