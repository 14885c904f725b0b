#pragma once

namespace qst {

// The application's updater, as the tray menu's "Check for updates..." uses it.
class Updater {
public:
    virtual ~Updater() = default;

    // Looks for a newer version and tells the user, through the updater's own user interface.
    virtual void checkForUpdates() = 0;
};

} // namespace qst
