#pragma once

#include "QSTShared/Json.h"

namespace qst {

// Whether a custom word's detect-in entry names an application or a website.
enum class PackageTypeEnum { app, website };

template <> struct JsonEnumTraits<PackageTypeEnum> {
    static constexpr std::string_view name = "PackageTypeEnum";
    static constexpr std::array cases { std::pair { PackageTypeEnum::app, std::string_view("app") },
        std::pair { PackageTypeEnum::website, std::string_view("website") } };
};

} // namespace qst
