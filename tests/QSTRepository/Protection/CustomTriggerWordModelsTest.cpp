#include "ProtectionTestSupport.h"

#include "QSTRepository/Protection/CustomTriggerWordsModel.h"
#include "QSTRepository/Protection/WordModel.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

namespace qst {
namespace {

using test::decodeError;

constexpr std::string_view fullDocument = R"({
  "_id": "doc-1", "user": "user-7", "__v": 3, "createdAt": "2024-01-01T00:00:00.000Z",
  "words": [
    {"_id": "w-1", "monitoring": "", "blocking": "2024-02-01T10:00:00.000Z", "blockerData": null,
     "trigger": {"_id": "t-1", "name": " Gamble ", "type": "inApp", "extra": 1,
                 "detectIn": [{"_id": "d-1", "name": "firefox", "type": "app"},
                              {"_id": "d-2", "name": "example.com", "type": "website"}]}},
    {"_id": "w-2",
     "trigger": {"_id": "t-2", "name": "casino", "type": "basic", "detectIn": []}}
  ]})";

TEST(CustomTriggerWords, DecodesAFullDocumentWithItsRenamedKeys)
{
    const auto document = decodeJson<CustomTriggerWordsModel>(test::parsed(fullDocument));
    EXPECT_EQ(document.id, "doc-1");
    EXPECT_EQ(document.user, "user-7");
    ASSERT_EQ(document.words.size(), 2u);

    const auto& first = document.words[0];
    EXPECT_EQ(first.id, "w-1");
    EXPECT_EQ(first.trigger.word, " Gamble ");
    EXPECT_EQ(first.trigger.type, CustomWordTypeEnum::inApp);
    EXPECT_EQ(first.trigger.id, "t-1");
    ASSERT_EQ(first.trigger.detectedIn.size(), 2u);
    EXPECT_EQ(first.trigger.detectedIn[0].appOrWebsiteName, "firefox");
    EXPECT_EQ(first.trigger.detectedIn[0].type, PackageTypeEnum::app);
    EXPECT_EQ(first.trigger.detectedIn[0].id, "d-1");
    EXPECT_EQ(first.trigger.detectedIn[1].type, PackageTypeEnum::website);

    // Switches count by presence: the empty text is on, null is off.
    EXPECT_EQ(first.monitoring, std::optional<std::string>(""));
    EXPECT_EQ(first.blocking, std::optional<std::string>("2024-02-01T10:00:00.000Z"));
    EXPECT_FALSE(first.blockerData.has_value());

    const auto& second = document.words[1];
    EXPECT_TRUE(second.trigger.detectedIn.empty());
    EXPECT_FALSE(second.monitoring.has_value());
    EXPECT_FALSE(second.blocking.has_value());
}

TEST(CustomTriggerWords, AnEmptyWordListDecodes)
{
    const auto document = decodeJson<CustomTriggerWordsModel>(test::parsed(R"({"_id":"d","user":"u","words":[]})"));
    EXPECT_TRUE(document.words.empty());
}

struct BadDocument {
    const char* name;
    const char* json;
    const char* path;
};

class CustomTriggerWordsBadDocument : public ::testing::TestWithParam<BadDocument> { };

// One malformed word makes the whole document fail, and the error names where.
TEST_P(CustomTriggerWordsBadDocument, FailsWhole)
{
    const auto error = decodeError<CustomTriggerWordsModel>(GetParam().json);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->path(), GetParam().path) << error->what();
}

#define WORD(body) R"({"_id":"d","user":"u","words":[{"_id":"w","trigger":)" body "}]}"

INSTANTIATE_TEST_SUITE_P(Table, CustomTriggerWordsBadDocument,
    ::testing::Values(BadDocument { "missingWords", R"({"_id":"d","user":"u"})", "words" },
        BadDocument { "nullUser", R"({"_id":"d","user":null,"words":[]})", "user" },
        BadDocument {
            "missingDetectIn", WORD(R"({"_id":"t","name":"n","type":"basic"})"), "words[0].trigger.detectIn" },
        BadDocument { "detectInEntryWithoutId",
            WORD(R"({"_id":"t","name":"n","type":"inApp","detectIn":[{"name":"a","type":"app"}]})"),
            "words[0].trigger.detectIn[0]._id" },
        BadDocument { "unknownPackageType",
            WORD(R"({"_id":"t","name":"n","type":"inApp","detectIn":[{"_id":"x","name":"a","type":"App"}]})"),
            "words[0].trigger.detectIn[0].type" },
        BadDocument { "wordTypeInOtherCase", WORD(R"({"_id":"t","name":"n","type":"Basic","detectIn":[]})"),
            "words[0].trigger.type" },
        BadDocument { "wordWithoutName", WORD(R"({"_id":"t","type":"basic","detectIn":[]})"), "words[0].trigger.name" },
        BadDocument { "booleanSwitch",
            R"({"_id":"d","user":"u","words":[{"_id":"w","blocking":true,
                        "trigger":{"_id":"t","name":"n","type":"basic","detectIn":[]}}]})",
            "words[0].blocking" },
        BadDocument { "numberSwitch",
            R"({"_id":"d","user":"u","words":[{"_id":"w","monitoring":1,
                        "trigger":{"_id":"t","name":"n","type":"basic","detectIn":[]}}]})",
            "words[0].monitoring" },
        BadDocument { "wordWithoutId",
            R"({"_id":"d","user":"u","words":[{"trigger":{"_id":"t","name":"n","type":"basic","detectIn":[]}}]})",
            "words[0]._id" }),
    [](const auto& info) { return std::string(info.param.name); });

#undef WORD

TEST(CustomTriggerWords, AnUnknownEnumerationTextIsNamedInTheError)
{
    const auto error = decodeError<CustomWordModel>(R"({"_id":"t","name":"n","type":"INAPP","detectIn":[]})");
    ASSERT_TRUE(error);
    EXPECT_NE(error->reason().find("CustomWordTypeEnum"), std::string::npos) << error->what();
    EXPECT_NE(error->reason().find("\"INAPP\""), std::string::npos) << error->what();

    EXPECT_EQ(enumFromText<CustomWordTypeEnum>("inApp"), CustomWordTypeEnum::inApp);
    EXPECT_FALSE(enumFromText<CustomWordTypeEnum>("inapp").has_value());
    EXPECT_FALSE(enumFromText<PackageTypeEnum>("website ").has_value());
    EXPECT_EQ(enumText(PackageTypeEnum::website), "website");
}

TEST(WordModel, OneWordWithoutIdFailsTheList)
{
    const auto words = decodeJson<std::vector<WordModel>>(test::parsed(R"([{"_id":"1","word":"a","x":0}])"));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].word, "a");

    const auto error = decodeError<std::vector<WordModel>>(R"([{"_id":"1","word":"a"},{"word":"b"}])");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->path(), "[1]._id");
    EXPECT_TRUE(decodeError<std::vector<WordModel>>(R"([{"_id":"1","word":7}])"));
}

TEST(CustomTriggerWords, EncodesWithTheSameKeysAndWithoutAbsentSwitches)
{
    CustomTriggerWordDataModel word { CustomWordModel("casino", CustomWordTypeEnum::basic, {}, "t-1"), std::nullopt,
        std::nullopt, std::nullopt, "w-1" };
    EXPECT_EQ(
        test::encoded(word), R"({"trigger":{"name":"casino","type":"basic","detectIn":[],"_id":"t-1"},"_id":"w-1"})");

    word.monitoring = "";
    EXPECT_EQ(test::parsed(test::encoded(word)).at("monitoring"), "");

    // A full round trip keeps every value and writes the keys in field order.
    EXPECT_EQ(test::reencoded<CustomTriggerWordsModel>(fullDocument), test::compact(R"({
      "_id": "doc-1", "user": "user-7",
      "words": [
        {"trigger": {"name": " Gamble ", "type": "inApp",
                     "detectIn": [{"name": "firefox", "type": "app", "_id": "d-1"},
                                  {"name": "example.com", "type": "website", "_id": "d-2"}],
                     "_id": "t-1"},
         "monitoring": "", "blocking": "2024-02-01T10:00:00.000Z", "_id": "w-1"},
        {"trigger": {"name": "casino", "type": "basic", "detectIn": [], "_id": "t-2"}, "_id": "w-2"}
      ]})"));
}

TEST(CustomTriggerWords, NewWordsGetFreshUpperCaseIds)
{
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const CustomWordDetectInModel place("example.com", PackageTypeEnum::website);
    const CustomWordModel word("casino", CustomWordTypeEnum::inApp, { place });
    const CustomWordModel other("casino", CustomWordTypeEnum::inApp, { place });

    EXPECT_TRUE(uuid.match(QString::fromStdString(place.id)).hasMatch()) << place.id;
    EXPECT_TRUE(uuid.match(QString::fromStdString(word.id)).hasMatch()) << word.id;
    EXPECT_NE(word.id, other.id);
    EXPECT_NE(word.id, place.id);
    EXPECT_EQ(word.word, "casino");
    EXPECT_EQ(word.detectedIn[0].appOrWebsiteName, "example.com");
    EXPECT_EQ(place.type, PackageTypeEnum::website);
}

} // namespace
} // namespace qst
