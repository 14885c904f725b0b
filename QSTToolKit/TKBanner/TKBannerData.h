#pragma once

#include "QSTToolKit/TKBanner/BannerType.h"

#include <optional>
#include <string>

namespace qst {

// A short message that floats over a screen and closes itself after five seconds.
struct TKBannerData {
    // A bold first line; absent shows only the detail.
    std::optional<std::string> title;
    std::string detail;
    BannerType type = BannerType::info;

    friend bool operator==(const TKBannerData&, const TKBannerData&) = default;
};

} // namespace qst
