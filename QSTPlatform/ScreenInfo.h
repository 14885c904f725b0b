#pragma once

#include <QRectF>
#include <QString>

namespace qst {

// One screen of the display: its name in the user's language and its frame in the window list's
// global coordinates (see Workspace).
struct ScreenInfo {
    QString localizedName;
    QRectF frame;

    bool operator==(const ScreenInfo&) const = default;
};

} // namespace qst
