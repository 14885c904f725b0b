#pragma once

#include "QSTRepository/Protection/CustomTriggerWordDataModel.h"
#include "QSTShared/Json.h"

#include <string>
#include <vector>

namespace qst {

// The user's document of custom trigger words.
struct CustomTriggerWordsModel {
    std::string id;
    std::string user;
    std::vector<CustomTriggerWordDataModel> words;
};

void from_json(const Json& json, CustomTriggerWordsModel& value);
void to_json(Json& json, const CustomTriggerWordsModel& value);

} // namespace qst
