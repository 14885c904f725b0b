#include "QSTNetwork/QuellstayError.h"

namespace qst {

void from_json(const Json& json, QuellstayError& value)
{
    value.code = optional<std::string>(json, "code");
    value.message = optional<std::string>(json, "message");
    value.path = optional<std::string>(json, "path");
    value.method = required<std::string>(json, "method");
    value.statusCode = optional<std::int64_t>(json, "statusCode");
    value.timestamp = required<std::string>(json, "timestamp");
}

void to_json(Json& json, const QuellstayError& value)
{
    json = JsonWriter()
               .put("code", value.code)
               .put("message", value.message)
               .put("path", value.path)
               .put("method", value.method)
               .put("statusCode", value.statusCode)
               .put("timestamp", value.timestamp)
               .take();
}

} // namespace qst
