#pragma once

#include "QSTShared/Json.h"

#include <string_view>
#include <vector>

namespace qst {

// One JSON value whose shape the system does not fix (Boolean, integer, floating-point number,
// text, null, list or object, nested to any depth), carried through reading and writing unchanged.
// Numbers written without a fraction or exponent that fit a signed 64-bit integer are integers;
// every other number is a double. Made only by decoding.
class JSONAny {
public:
    enum class Kind { boolean, integer, number, text, null, list, object };

    // Reads any JSON value. Fails with "Cannot decode JSONAny" for a value of none of the kinds.
    static JSONAny fromJson(const Json& json);

    Kind kind() const;
    // The value as held: every integer as a signed 64-bit integer, every other number as a double.
    const Json& value() const noexcept { return value_; }

private:
    explicit JSONAny(Json value) : value_(std::move(value)) { }

    Json value_;
};

void to_json(Json& json, const JSONAny& value);

// The list of JSONAny under a required key; fails when the key is missing, null or no list, or an
// element cannot be read.
std::vector<JSONAny> requiredJSONAnyList(const Json& object, std::string_view key);

} // namespace qst
