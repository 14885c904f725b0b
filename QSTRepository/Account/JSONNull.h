#pragma once

#include "QSTShared/Json.h"

#include <cstddef>
#include <functional>

namespace qst {

// JSON null inside a JSONAny. All values are equal and hash alike.
struct JSONNull {
    bool operator==(const JSONNull&) const noexcept { return true; }

    // Fails with "Wrong type for JSONNull" unless `json` is null.
    static JSONNull fromJson(const Json& json);
};

void to_json(Json& json, const JSONNull& value);

} // namespace qst

template <> struct std::hash<qst::JSONNull> {
    std::size_t operator()(const qst::JSONNull&) const noexcept { return 0; }
};
