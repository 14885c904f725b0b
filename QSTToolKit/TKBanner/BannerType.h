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

// The background of a banner of `type`: an information blue, a deep yellow, the palette's
// green6, a red; each dark enough for the banner's white text to read.
QColor bannerBackground(BannerType type);

} // namespace qst
