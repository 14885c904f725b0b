#pragma once

#include "QSTShared/Json.h"

#include <optional>
#include <string>

namespace qst {

// The sign-in record the service hands out at sign-in and sign-up. `id` is the bearer access
// token of every later authorised call: a secret, never logged.
struct Token {
    std::string id; // "_id"
    std::string created;
    bool isActive = false;
    std::string user;
    std::string validToDate; // kept as received
    std::optional<std::string> deviceId;
};

void from_json(const Json& json, Token& value);
void to_json(Json& json, const Token& value);

} // namespace qst
