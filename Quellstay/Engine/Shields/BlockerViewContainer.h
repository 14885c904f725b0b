#pragma once

#include "Quellstay/Engine/Shields/TKBlockerWindow.h"

#include <QString>

#include <memory>
#include <optional>

namespace qst {

// One shield shown over one window of another application.
struct BlockerViewContainer {
    // Destroys a shield window from the event loop, never inside its own signal handlers (the
    // Close button's action may remove the shield it belongs to), and always on the main thread.
    struct WindowRelease {
        void operator()(TKBlockerWindow* window) const
        {
            if (window) {
                window->deleteLater();
            }
        }
    };

    // The covered window's number in decimal, without leading zeros.
    QString windowId;
    // The shield; the container holds the only long-lived reference to it.
    std::unique_ptr<TKBlockerWindow, WindowRelease> window;
    // The identifier of the application that owns the covered window.
    QString bundleID;
    // What the shield blocks inside a browser: the host for website rules, the active tab's
    // address for the word checks; none for application rules.
    std::optional<QString> blockedURL;
    // The process that owns the covered window. An application may run as several processes,
    // each with windows of its own; when one of them ends, only its shields go.
    qint64 processIdentifier = 0;
    // A word shield made while the browser's address could not be read: the first word check
    // that reads it for this window fills in `blockedURL` and the Close action.
    bool awaitsAddress = false;
};

} // namespace qst
