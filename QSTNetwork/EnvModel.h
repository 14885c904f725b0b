#pragma once

#include "QSTShared/Json.h"

#include <string>

namespace qst {

// The environment document of the service: the name of the environment to use.
struct EnvModel {
    std::string env;
};

void from_json(const Json& json, EnvModel& value);
void to_json(Json& json, const EnvModel& value);

} // namespace qst
