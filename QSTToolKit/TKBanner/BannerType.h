#pragma once

#include <QColor>

namespace qst {

// The kind of a banner, which chooses its background.
enum class BannerType {
    info,
    warning,
    success,
    error,
};

// The background of a banner of `type`: an information blue, the standard system yellow, the
// palette's green6, the standard system red.
QColor bannerBackground(BannerType type);

} // namespace qst
