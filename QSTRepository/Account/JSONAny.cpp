#include "QSTRepository/Account/JSONAny.h"

#include "QSTRepository/Account/JSONCodingKey.h"
#include "QSTRepository/Account/JSONNull.h"

#include <cstdint>
#include <limits>

namespace qst {

namespace {

// Reads one value as the first kind that fits: Boolean, 64-bit integer, double, text, null, list,
// object. Lists and objects are read element by element, each by the same rule.
Json readValue(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
        return json.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(value);
        }
        return static_cast<double>(value);
    }
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::string:
        return json.get<std::string>();
    case Json::value_t::null:
        return encodeJson(JSONNull::fromJson(json));
    case Json::value_t::array: {
        Json list = Json::array();
        for (std::size_t i = 0; i < json.size(); ++i) {
            try {
                list.push_back(readValue(json[i]));
            } catch (const JsonDecodeError& error) {
                throw error.nested("[" + std::to_string(i) + "]");
            }
        }
        return list;
    }
    case Json::value_t::object: {
        Json object = Json::object();
        for (const auto& [name, element] : json.items()) {
            const JSONCodingKey key(name);
            try {
                object[key.stringValue()] = readValue(element);
            } catch (const JsonDecodeError& error) {
                throw error.nested(key.stringValue());
            }
        }
        return object;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    throw JsonDecodeError("", "Cannot decode JSONAny");
}

} // namespace

JSONAny JSONAny::fromJson(const Json& json)
{
    return JSONAny(readValue(json));
}

JSONAny::Kind JSONAny::kind() const
{
    switch (value_.type()) {
    case Json::value_t::boolean:
        return Kind::boolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return Kind::integer;
    case Json::value_t::number_float:
        return Kind::number;
    case Json::value_t::string:
        return Kind::text;
    case Json::value_t::array:
        return Kind::list;
    case Json::value_t::object:
        return Kind::object;
    default:
        return Kind::null;
    }
}

void to_json(Json& json, const JSONAny& value)
{
    json = value.value();
}

std::vector<JSONAny> requiredJSONAnyList(const Json& object, std::string_view key)
{
    const auto list = required<std::vector<Json>>(object, key);
    std::vector<JSONAny> result;
    result.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        try {
            result.push_back(JSONAny::fromJson(list[i]));
        } catch (const JsonDecodeError& error) {
            throw error.nested(std::string(key) + "[" + std::to_string(i) + "]");
        }
    }
    return result;
}

} // namespace qst
