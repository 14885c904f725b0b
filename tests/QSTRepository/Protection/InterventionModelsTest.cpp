#include "ProtectionTestSupport.h"

#include "QSTRepository/Protection/InterventionModelRepsonse.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using test::decodeError;

// An intervention object with the given name member (e.g. R"("name":"exercise",)"), template
// members and type.
std::string intervention(const std::string& id, const std::string& name, const std::string& templateMembers,
    const std::string& type = "default")
{
    return R"({"_id":")" + id + R"(",)" + name + R"("dataTemplate":{"_id":"tpl-)" + id + R"(")" + templateMembers
        + R"(},"description":"d","createdAt":"2024-01-02T03:04:05.678Z","updatedAt":"yesterday","type":")" + type
        + R"(","__v":0})";
}

const std::string fullTemplate = R"(,"restrictTime":true,"blankScreen":false,"inspireQuote":true,"excercise":false,)"
                                 R"("openAppOrWebsite":false,"showPicture":true,"callOrMessage":false)";
const std::string templateWithoutExercise
    = R"(,"restrictTime":false,"blankScreen":true,"inspireQuote":false,"openAppOrWebsite":false,)"
      R"("showPicture":false,"callOrMessage":true)";

std::string answer(const std::string& customList, const std::string& defaultList)
{
    return R"({"custom":[)" + customList + R"(],"default":[)" + defaultList + "]}";
}

TEST(Interventions, DecodesAFullAnswer)
{
    const auto response = decodeJson<InterventionModelRepsonse>(
        test::parsed(answer(intervention("c1", R"("name":"callOrMessage",)", fullTemplate, "custom"),
            intervention("d1", R"("name":null,)", templateWithoutExercise) + ","
                + intervention("d2", "", R"(,"exercise":true)" + templateWithoutExercise))));

    ASSERT_EQ(response.custom.size(), 1u);
    const auto& custom = response.custom[0];
    EXPECT_EQ(custom.id, "c1");
    EXPECT_EQ(custom.name, InterventionName::callOrMessage);
    EXPECT_EQ(custom.type, InterventionType::custom);
    EXPECT_EQ(custom.dataTemplate,
        (InterventionDataTemplateModel { "tpl-c1", true, false, true, false, false, true, false }));
    EXPECT_EQ(custom.createdAt, "2024-01-02T03:04:05.678Z");
    EXPECT_EQ(custom.updatedAt, "yesterday");

    ASSERT_EQ(response.default_.size(), 2u);
    EXPECT_FALSE(response.default_[0].name.has_value());
    EXPECT_EQ(response.default_[0].type, InterventionType::default_);
    EXPECT_FALSE(response.default_[0].dataTemplate.excercise.has_value());
    // "exercise" is not the template's key: the flag stays absent.
    EXPECT_FALSE(response.default_[1].name.has_value());
    EXPECT_FALSE(response.default_[1].dataTemplate.excercise.has_value());
}

TEST(Interventions, EmptyListsDecode)
{
    const auto response = decodeJson<InterventionModelRepsonse>(test::parsed(answer("", "")));
    EXPECT_TRUE(response.custom.empty());
    EXPECT_TRUE(response.default_.empty());
}

TEST(Interventions, AnyBadPartFailsTheWholeAnswer)
{
    const std::string good = intervention("ok", "", fullTemplate);
    struct Bad {
        std::string json;
        std::string path;
    };
    std::vector<Bad> cases {
        { R"({"default":[]})", "custom" },
        { R"({"custom":[],"default":null})", "default" },
        { answer(good, good + "," + intervention("x", R"("name":"blank",)", fullTemplate)), "default[1].name" },
        { answer(intervention("x", R"("name":"BlankScreen",)", fullTemplate), ""), "custom[0].name" },
        { answer("", intervention("x", "", fullTemplate, "Default")), "default[0].type" },
        { answer("", intervention("x", "", fullTemplate, "builtIn")), "default[0].type" },
        { answer("", intervention("x", "", R"(,"excercise":"yes")" + templateWithoutExercise)),
            "default[0].dataTemplate.excercise" },
        { answer(R"({"_id":"x","dataTemplate":{"_id":"t","restrictTime":true,"blankScreen":true,"inspireQuote":true,)"
                 R"("openAppOrWebsite":true,"showPicture":true,"callOrMessage":true},"description":"d",)"
                 R"("createdAt":"c","type":"custom"})",
              ""),
            "custom[0].updatedAt" },
    };
    // A template flag that is not a Boolean.
    for (const char* flag : { "restrictTime", "callOrMessage" }) {
        auto json = test::parsed(intervention("x", "", fullTemplate));
        json["dataTemplate"][flag] = 1;
        cases.push_back({ answer("", json.dump()), std::string("default[0].dataTemplate.") + flag });
    }
    // A template that lacks any one of its six required flags.
    for (const char* flag :
        { "restrictTime", "blankScreen", "inspireQuote", "openAppOrWebsite", "showPicture", "callOrMessage" }) {
        auto json = test::parsed(intervention("x", "", fullTemplate));
        json["dataTemplate"].erase(flag);
        cases.push_back({ answer(json.dump(), ""), std::string("custom[0].dataTemplate.") + flag });
    }

    for (const auto& [json, path] : cases) {
        const auto error = decodeError<InterventionModelRepsonse>(json);
        ASSERT_TRUE(error) << json;
        EXPECT_EQ(error->path(), path) << error->what();
    }

    const auto error = decodeError<InterventionModelRepsonse>(answer(intervention("x", R"("name":"nap",)", ""), ""));
    ASSERT_TRUE(error);
    EXPECT_NE(error->reason().find("InterventionName"), std::string::npos) << error->what();
}

TEST(Interventions, EqualityTakesEveryField)
{
    const auto a
        = decodeJson<InterventionModel>(test::parsed(intervention("x", R"("name":"exercise",)", fullTemplate)));
    auto b = a;
    EXPECT_EQ(a, b);
    b.updatedAt = "today";
    EXPECT_NE(a, b);

    b = a;
    b.name.reset();
    EXPECT_NE(a, b);

    b = a;
    b.dataTemplate.excercise.reset(); // absent is not false
    EXPECT_NE(a, b);

    const InterventionModelRepsonse one { { a }, {} };
    const InterventionModelRepsonse other { {}, { a } };
    EXPECT_EQ(one, (InterventionModelRepsonse { { a }, {} }));
    EXPECT_NE(one, other);
    EXPECT_NE(one, (InterventionModelRepsonse { { a, a }, {} }));
}

TEST(Interventions, EncodesInDeclarationOrderWithoutAbsentFields)
{
    EXPECT_EQ(test::reencoded<InterventionModel>(intervention("x", R"("name":"showPicture",)", fullTemplate)),
        test::compact(R"({"_id":"x","name":"showPicture","dataTemplate":{"_id":"tpl-x","restrictTime":true,
                  "blankScreen":false,"inspireQuote":true,"excercise":false,"openAppOrWebsite":false,
                  "showPicture":true,"callOrMessage":false},"description":"d",
                  "createdAt":"2024-01-02T03:04:05.678Z","updatedAt":"yesterday","type":"default"})"));
    EXPECT_EQ(test::reencoded<InterventionModel>(intervention("y", "", templateWithoutExercise, "custom")),
        test::compact(R"({"_id":"y","dataTemplate":{"_id":"tpl-y","restrictTime":false,"blankScreen":true,
                  "inspireQuote":false,"openAppOrWebsite":false,"showPicture":false,"callOrMessage":true},
                  "description":"d","createdAt":"2024-01-02T03:04:05.678Z","updatedAt":"yesterday",
                  "type":"custom"})"));
}

TEST(Interventions, AttachBodyTakesTheFirstBlankScreenAndFixedResources)
{
    const auto list = decodeJson<std::vector<InterventionModel>>(
        test::parsed("[" + intervention("first", "", fullTemplate) + "," + intervention("second", "", fullTemplate)
            + "," + intervention("third", R"("name":"inspireQuote",)", templateWithoutExercise) + ","
            + intervention("fourth", "", templateWithoutExercise) + "]"));

    const auto chosen = InterventionModel::firstBlankScreen(list);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->id, "third");

    // The chosen one's template says restrictTime false and inspireQuote on: the body ignores it.
    const auto body = InterventionModel::BlockerApiBody::attaching(*chosen);
    EXPECT_EQ(test::encoded(body),
        R"({"intervention":"third","templateResources":{"restrictTime":50000,"blankScreen":true,)"
        R"("inspireQuote":false}})");
    EXPECT_EQ(test::encoded(InterventionModel::BlockerApiBody::attaching(list[0])),
        R"({"intervention":"first","templateResources":{"restrictTime":50000,"blankScreen":true,)"
        R"("inspireQuote":false}})");

    EXPECT_FALSE(InterventionModel::firstBlankScreen({ list[0], list[1] }).has_value());
    EXPECT_FALSE(InterventionModel::firstBlankScreen({}).has_value());
}

TEST(Interventions, EnumerationsTravelAsTheirRawTexts)
{
    EXPECT_EQ(enumFromText<InterventionType>("default"), InterventionType::default_);
    EXPECT_EQ(enumText(InterventionType::default_), "default");
    EXPECT_FALSE(enumFromText<InterventionType>("default_").has_value());
    EXPECT_EQ(enumFromText<InterventionName>("exercise"), InterventionName::exercise);
    EXPECT_FALSE(enumFromText<InterventionName>("excercise").has_value());
    EXPECT_EQ(test::encoded(InterventionName::openAppOrWebsite), R"("openAppOrWebsite")");
}

} // namespace
} // namespace qst
