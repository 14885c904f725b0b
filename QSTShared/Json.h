#pragma once

// Strict JSON reading and writing for the records we exchange with the service.
//
// Reading: a missing key and null both give an absent optional; a missing or mistyped required
// field, or an enumeration text outside its cases, fails the whole decode with a JsonDecodeError
// that names the key path. No silent conversions: 1.5 is not an integer, true is not a number,
// a number is not a text. Unknown keys are ignored.
//
// Writing: keys in the order the record writes them (ordered_json), absent optionals left out.
//
// A record type T takes part by declaring, in namespace qst:
//   void from_json(const Json& json, T& value);   // built on the readers below
//   void to_json(Json& json, const T& value);     // built on JsonWriter
// An enumeration E takes part by specialising JsonEnumTraits<E> with its cases and texts.

#include <QByteArray>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qst {

using Json = nlohmann::ordered_json;

class JsonDecodeError : public std::runtime_error {
public:
    JsonDecodeError(std::string path, std::string reason);

    // The key path where decoding failed ("" for the document itself), e.g. "config.safeWall.unlockRule".
    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

    // A copy of this error whose path has `outer` in front of it.
    JsonDecodeError nested(std::string_view outer) const;

private:
    std::string path_;
    std::string reason_;
};

class JsonEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Enumerations that travel as texts. Specialise with
//   static constexpr std::array<std::pair<E, std::string_view>, N> cases{...};
template <typename E> struct JsonEnumTraits;

template <typename E, typename = void> struct IsJsonEnum : std::false_type {
};
template <typename E> struct IsJsonEnum<E, std::void_t<decltype(JsonEnumTraits<E>::cases)>> : std::true_type {
};

// An enumeration may also name itself (static constexpr std::string_view name = "...";) so that
// the error for an unknown text says which enumeration it was read as.
template <typename E, typename = void> struct HasJsonEnumName : std::false_type {
};
template <typename E> struct HasJsonEnumName<E, std::void_t<decltype(JsonEnumTraits<E>::name)>> : std::true_type {
};

// The case for a text, compared exactly; no value for any other text.
template <typename E> std::optional<E> enumFromText(std::string_view text)
{
    for (const auto& [value, name] : JsonEnumTraits<E>::cases) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

template <typename E> std::string_view enumText(E value)
{
    for (const auto& [candidate, name] : JsonEnumTraits<E>::cases) {
        if (candidate == value) {
            return name;
        }
    }
    throw JsonEncodeError("enumeration value without a text");
}

namespace json_detail {

template <typename T> struct IsOptional : std::false_type {
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {
};

template <typename T> struct IsVector : std::false_type {
};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {
};

std::string describe(const Json& value);

[[noreturn]] void fail(std::string_view reason);

template <typename T> T convert(const Json& value);

template <typename T> std::vector<T> convertList(const Json& value)
{
    if (!value.is_array()) {
        fail("expected an array, found " + describe(value));
    }
    std::vector<T> result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        try {
            result.push_back(convert<T>(value[i]));
        } catch (const JsonDecodeError& error) {
            throw error.nested("[" + std::to_string(i) + "]");
        }
    }
    return result;
}

template <typename I> I convertInteger(const Json& value)
{
    static_assert(std::is_integral_v<I> && !std::is_same_v<I, bool>);
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
            fail("integer out of range");
        }
        return static_cast<I>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min())
            || (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))) {
            fail("integer out of range");
        }
        return static_cast<I>(v);
    }
    if (value.is_number_float()) {
        // A float with a whole value (2.0) is an integer written another way; 1.5 is not.
        const double v = value.get<double>();
        if (std::isfinite(v) && std::trunc(v) == v && v >= static_cast<double>(std::numeric_limits<I>::min())
            && v < static_cast<double>(std::numeric_limits<I>::max())) {
            return static_cast<I>(v);
        }
        fail("expected an integer, found " + describe(value));
    }
    fail("expected an integer, found " + describe(value));
}

template <typename T> T convert(const Json& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) {
            fail("expected a text, found " + describe(value));
        }
        return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) {
            fail("expected a Boolean, found " + describe(value));
        }
        return value.get<bool>();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number()) {
            fail("expected a number, found " + describe(value));
        }
        return value.get<T>();
    } else if constexpr (std::is_integral_v<T>) {
        return convertInteger<T>(value);
    } else if constexpr (IsJsonEnum<T>::value) {
        if (!value.is_string()) {
            fail("expected an enumeration text, found " + describe(value));
        }
        const auto text = value.get<std::string>();
        if (auto result = enumFromText<T>(text)) {
            return *result;
        }
        if constexpr (HasJsonEnumName<T>::value) {
            fail("unknown " + std::string(JsonEnumTraits<T>::name) + " text \"" + text + "\"");
        }
        fail("unknown enumeration text \"" + text + "\"");
    } else if constexpr (IsVector<T>::value) {
        return convertList<typename T::value_type>(value);
    } else if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else {
        // A record with its own from_json.
        if (!value.is_object()) {
            fail("expected an object, found " + describe(value));
        }
        T result {};
        from_json(value, result);
        return result;
    }
}

} // namespace json_detail

// Reads a whole value (a record, a list, a text...) from a JSON value.
template <typename T> T decodeJson(const Json& value)
{
    return json_detail::convert<T>(value);
}

// The deepest nesting of arrays and objects that parsing accepts; a document nested deeper fails
// with a JsonDecodeError before any value is built.
inline constexpr int maxJsonDepth = 256;

// Fails with a JsonDecodeError when the arrays and objects of `text` nest deeper than
// maxJsonDepth. parseJson() checks this itself; other parsers of untrusted text call it first.
void checkJsonNesting(std::string_view text);

// Parses bytes and reads a whole value from them.
Json parseJson(const QByteArray& bytes);
Json parseJson(std::string_view text);

template <typename T> T decodeJson(const QByteArray& bytes)
{
    return decodeJson<T>(parseJson(bytes));
}

// The value under a required key. Fails when the key is missing, null or of another type.
template <typename T> T required(const Json& object, std::string_view key)
{
    if (!object.is_object()) {
        throw JsonDecodeError("", "expected an object, found " + json_detail::describe(object));
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        throw JsonDecodeError(std::string(key), "required key is missing");
    }
    if (it->is_null()) {
        throw JsonDecodeError(std::string(key), "required key is null");
    }
    try {
        return json_detail::convert<T>(*it);
    } catch (const JsonDecodeError& error) {
        throw error.nested(key);
    }
}

// The value under an optional key: absent when the key is missing or null; fails when present
// with another type.
template <typename T> std::optional<T> optional(const Json& object, std::string_view key)
{
    if (!object.is_object()) {
        throw JsonDecodeError("", "expected an object, found " + json_detail::describe(object));
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    try {
        return json_detail::convert<T>(*it);
    } catch (const JsonDecodeError& error) {
        throw error.nested(key);
    }
}

// Writes a record's keys in the order of the calls; absent optionals are left out.
class JsonWriter {
public:
    JsonWriter() : json_(Json::object()) { }

    template <typename T> JsonWriter& put(std::string_view key, const T& value)
    {
        if constexpr (json_detail::IsOptional<T>::value) {
            if (value) {
                put(key, *value);
            }
        } else {
            json_[std::string(key)] = toJsonValue(value);
        }
        return *this;
    }

    Json take() { return std::move(json_); }

    template <typename T> static Json toJsonValue(const T& value)
    {
        if constexpr (IsJsonEnum<T>::value) {
            return Json(std::string(enumText(value)));
        } else if constexpr (json_detail::IsVector<T>::value) {
            Json array = Json::array();
            for (const auto& element : value) {
                array.push_back(toJsonValue(element));
            }
            return array;
        } else if constexpr (json_detail::IsOptional<T>::value) {
            return value ? toJsonValue(*value) : Json();
        } else if constexpr (std::is_same_v<T, std::string> || std::is_arithmetic_v<T> || std::is_same_v<T, Json>) {
            return Json(value);
        } else if constexpr (std::is_convertible_v<T, std::string_view>) {
            return Json(std::string(std::string_view(value)));
        } else {
            Json json;
            to_json(json, value);
            return json;
        }
    }

private:
    Json json_;
};

// Encodes a value as compact JSON text. Fails with JsonEncodeError (for example on a text that
// is not valid UTF-8).
template <typename T> Json encodeJson(const T& value)
{
    return JsonWriter::toJsonValue(value);
}

QByteArray dumpJson(const Json& json);

} // namespace qst
