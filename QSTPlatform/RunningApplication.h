#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace qst {

// A running application as the workspace sees it.
struct RunningApplication {
    // The process that runs it; the application's identity.
    qint64 processIdentifier = 0;
    // Its application identifier (on Linux the desktop-file id, such as "firefox-esr"), when known.
    std::optional<QString> bundleIdentifier;
    // Its name in the user's language, when known.
    std::optional<QString> localizedName;

    bool operator==(const RunningApplication&) const = default;
};

} // namespace qst
