#pragma once

#include "QSTShared/Json.h"

#include <string>

namespace qst {

// One default trigger word or one safe word.
struct WordModel {
    std::string id;
    std::string word;

    bool operator==(const WordModel&) const = default;
};

void from_json(const Json& json, WordModel& value);
void to_json(Json& json, const WordModel& value);

} // namespace qst
