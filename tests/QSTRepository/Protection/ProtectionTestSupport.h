#pragma once

// Helpers shared by the protection record tests.

#include "QSTShared/Json.h"
#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace qst::test {

// Parses a JSON text (a literal, a std::string...).
inline Json parsed(std::string_view text)
{
    return parseJson(text);
}

// The error that decoding a T from `text` raises; a test failure when it decodes.
template <typename T> std::optional<JsonDecodeError> decodeError(std::string_view text)
{
    try {
        decodeJson<T>(parseJson(text));
    } catch (const JsonDecodeError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded: " << text;
    return std::nullopt;
}

// Encodes a value and returns the compact JSON text.
template <typename T> std::string encoded(const T& value)
{
    return dumpJson(encodeJson(value)).toStdString();
}

// Decodes `text` as T and encodes it again.
template <typename T> std::string reencoded(std::string_view text)
{
    return encoded(decodeJson<T>(parseJson(text)));
}

// The same JSON text in compact form, so that fixtures can be written with spaces.
inline std::string compact(std::string_view text)
{
    return parseJson(text).dump();
}

} // namespace qst::test
