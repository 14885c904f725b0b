#pragma once

#include "QSTShared/Json.h"

namespace qst {

// Where a custom trigger word counts: basic anywhere, inApp only inside the apps and websites
// listed in its detect-in entries.
enum class CustomWordTypeEnum { basic, inApp };

template <> struct JsonEnumTraits<CustomWordTypeEnum> {
    static constexpr std::string_view name = "CustomWordTypeEnum";
    static constexpr std::array cases { std::pair { CustomWordTypeEnum::basic, std::string_view("basic") },
        std::pair { CustomWordTypeEnum::inApp, std::string_view("inApp") } };
};

} // namespace qst
