#pragma once

#include "QSTRepository/Protection/CustomWordDetectInModel.h"
#include "QSTRepository/Protection/CustomWordTypeEnum.h"
#include "QSTShared/Json.h"

#include <string>
#include <vector>

namespace qst {

// A word the user added to watch for, and where it counts.
struct CustomWordModel {
    CustomWordModel() = default;
    // A new word with a fresh random id.
    CustomWordModel(std::string word, CustomWordTypeEnum type, std::vector<CustomWordDetectInModel> detectedIn);
    CustomWordModel(
        std::string word, CustomWordTypeEnum type, std::vector<CustomWordDetectInModel> detectedIn, std::string id);

    std::string word;
    CustomWordTypeEnum type = CustomWordTypeEnum::basic;
    std::vector<CustomWordDetectInModel> detectedIn;
    std::string id;

    bool operator==(const CustomWordModel&) const = default;
};

void from_json(const Json& json, CustomWordModel& value);
void to_json(Json& json, const CustomWordModel& value);

} // namespace qst
