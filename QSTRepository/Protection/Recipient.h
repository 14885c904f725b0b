#pragma once

#include "QSTShared/Json.h"

#include <functional>
#include <string>

namespace qst {

// The accountability partner to whom an approval request goes. The id travels as "id", not "_id";
// a partner without a phone number has an empty phone text, which is still written.
struct Recipient {
    std::string email;
    std::string fullName;
    std::string phone;
    std::string id;

    bool operator==(const Recipient&) const = default;
};

void from_json(const Json& json, Recipient& value);
void to_json(Json& json, const Recipient& value);

} // namespace qst

template <> struct std::hash<qst::Recipient> {
    std::size_t operator()(const qst::Recipient& value) const noexcept;
};
