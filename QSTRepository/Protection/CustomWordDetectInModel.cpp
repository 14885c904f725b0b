#include "QSTRepository/Protection/CustomWordDetectInModel.h"

#include <QUuid>

namespace qst {

CustomWordDetectInModel::CustomWordDetectInModel(std::string appOrWebsiteName, PackageTypeEnum type)
    : CustomWordDetectInModel(
        std::move(appOrWebsiteName), type, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString())
{
}

CustomWordDetectInModel::CustomWordDetectInModel(std::string appOrWebsiteName, PackageTypeEnum type, std::string id)
    : appOrWebsiteName(std::move(appOrWebsiteName)), type(type), id(std::move(id))
{
}

void from_json(const Json& json, CustomWordDetectInModel& value)
{
    value.appOrWebsiteName = required<std::string>(json, "name");
    value.type = required<PackageTypeEnum>(json, "type");
    value.id = required<std::string>(json, "_id");
}

void to_json(Json& json, const CustomWordDetectInModel& value)
{
    json = JsonWriter().put("name", value.appOrWebsiteName).put("type", value.type).put("_id", value.id).take();
}

} // namespace qst
