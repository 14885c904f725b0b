#pragma once

#include "QSTShared/Json.h"

#include <optional>
#include <string_view>

namespace qst {

// The value under a key when it reads as T; no value when the key is missing, null or holds
// something else. For the few fields that the service may fill with anything.
template <typename T> std::optional<T> lenientOptional(const Json& json, std::string_view key)
{
    try {
        return optional<T>(json, key);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

} // namespace qst
