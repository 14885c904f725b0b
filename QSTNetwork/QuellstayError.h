#pragma once

#include "QSTShared/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qst {

// The service's JSON error body.
struct QuellstayError {
    std::optional<std::string> code;
    std::optional<std::string> message;
    std::optional<std::string> path;
    std::string method;
    std::optional<std::int64_t> statusCode;
    std::string timestamp;
};

void from_json(const Json& json, QuellstayError& value);
void to_json(Json& json, const QuellstayError& value);

} // namespace qst
