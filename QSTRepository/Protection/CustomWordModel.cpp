#include "QSTRepository/Protection/CustomWordModel.h"

#include <QUuid>

namespace qst {

CustomWordModel::CustomWordModel(
    std::string word, CustomWordTypeEnum type, std::vector<CustomWordDetectInModel> detectedIn)
    : CustomWordModel(std::move(word), type, std::move(detectedIn),
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString())
{
}

CustomWordModel::CustomWordModel(
    std::string word, CustomWordTypeEnum type, std::vector<CustomWordDetectInModel> detectedIn, std::string id)
    : word(std::move(word)), type(type), detectedIn(std::move(detectedIn)), id(std::move(id))
{
}

void from_json(const Json& json, CustomWordModel& value)
{
    value.word = required<std::string>(json, "name");
    value.type = required<CustomWordTypeEnum>(json, "type");
    value.detectedIn = required<std::vector<CustomWordDetectInModel>>(json, "detectIn");
    value.id = required<std::string>(json, "_id");
}

void to_json(Json& json, const CustomWordModel& value)
{
    json = JsonWriter()
               .put("name", value.word)
               .put("type", value.type)
               .put("detectIn", value.detectedIn)
               .put("_id", value.id)
               .take();
}

} // namespace qst
