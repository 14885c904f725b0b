#pragma once

#include "QSTRepository/Protection/PackageTypeEnum.h"
#include "QSTShared/Json.h"

#include <string>

namespace qst {

// One application or website inside which an in-app custom word counts.
struct CustomWordDetectInModel {
    CustomWordDetectInModel() = default;
    // A new entry with a fresh random id.
    CustomWordDetectInModel(std::string appOrWebsiteName, PackageTypeEnum type);
    CustomWordDetectInModel(std::string appOrWebsiteName, PackageTypeEnum type, std::string id);

    std::string appOrWebsiteName;
    PackageTypeEnum type = PackageTypeEnum::app;
    std::string id;

    bool operator==(const CustomWordDetectInModel&) const = default;
};

void from_json(const Json& json, CustomWordDetectInModel& value);
void to_json(Json& json, const CustomWordDetectInModel& value);

} // namespace qst
