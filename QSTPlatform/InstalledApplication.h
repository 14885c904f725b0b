#pragma once

#include <QImage>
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
    std::optional<QImage> icon;
};

} // namespace qst
