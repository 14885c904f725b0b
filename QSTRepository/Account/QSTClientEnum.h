#pragma once

#include "QSTShared/Json.h"

#include <optional>
#include <string_view>

namespace qst {

// The kind of client a device runs; travels as its text, read case-sensitively.
enum class QSTClientEnum { android, ios, windows, web, macos };

template <> struct JsonEnumTraits<QSTClientEnum> {
    static constexpr std::string_view name = "QSTClientEnum";
    static constexpr std::array cases {
        std::pair { QSTClientEnum::android, std::string_view("android") },
        std::pair { QSTClientEnum::ios, std::string_view("ios") },
        std::pair { QSTClientEnum::windows, std::string_view("windows") },
        std::pair { QSTClientEnum::web, std::string_view("web") },
        std::pair { QSTClientEnum::macos, std::string_view("macos") },
    };
};

inline std::string_view rawValue(QSTClientEnum value)
{
    return enumText(value);
}

inline std::optional<QSTClientEnum> qstClientFromRawValue(std::string_view text)
{
    return enumFromText<QSTClientEnum>(text);
}

} // namespace qst
