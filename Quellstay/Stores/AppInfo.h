#pragma once

#include "QSTPlatform/AppIcon.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace qst {

// One installed application of the catalogue. Lists identify it by its bundle identifier.
struct AppInfo {
    AppInfo() = default;
    // nameLower is made from the name.
    AppInfo(std::string bundleId, std::optional<AppIcon> appIcon, std::string name);

    // The application identifier (on Linux the desktop-file id).
    std::string bundleId;
    // Its icon, read from its file when shown.
    std::optional<AppIcon> appIcon;
    // The name the workspace reports for the running application, so that rules made from it match.
    std::string name;
    // The name in lower case, for searching without regard to case.
    std::string nameLower;

    // All four fields; two absent icons are equal, present ones compare by their files.
    bool operator==(const AppInfo&) const = default;
};

} // namespace qst

// By bundle identifier only.
template <> struct std::hash<qst::AppInfo> {
    std::size_t operator()(const qst::AppInfo& value) const noexcept;
};
