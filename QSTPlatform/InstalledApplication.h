#pragma once

#include "QSTPlatform/AppIcon.h"

#include <QString>

#include <optional>

namespace qst {

// One installed application as the platform lists it.
struct InstalledApplication {
    // Its application identifier: the same text the workspace reports as a running application's
    // bundle identifier (on Linux the desktop-file id).
    QString identifier;
    // Its name: the same text the workspace reports as its display name.
    QString name;
    // Its icon's file, when it has one.
    std::optional<AppIcon> icon;
};

} // namespace qst
