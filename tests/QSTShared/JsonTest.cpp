#include "QSTShared/Json.h"

#include <gtest/gtest.h>

#include <array>

namespace qst {

namespace {

enum class Color { red, darkBlue };

struct Inner {
    std::string name;
    std::optional<std::int64_t> count;
};

struct Outer {
    std::string id;
    std::optional<bool> flag;
    std::vector<Inner> items;
    std::optional<Color> color;
    double ratio = 0;
};

} // namespace

template <> struct JsonEnumTraits<Color> {
    static constexpr std::array cases { std::pair { Color::red, std::string_view("red") },
        std::pair { Color::darkBlue, std::string_view("dark-blue") } };
};

namespace {

void from_json(const Json& json, Inner& value)
{
    value.name = required<std::string>(json, "name");
    value.count = optional<std::int64_t>(json, "count");
}

void to_json(Json& json, const Inner& value)
{
    json = JsonWriter().put("name", value.name).put("count", value.count).take();
}

void from_json(const Json& json, Outer& value)
{
    value.id = required<std::string>(json, "_id");
    value.flag = optional<bool>(json, "flag");
    value.items = required<std::vector<Inner>>(json, "items");
    value.color = optional<Color>(json, "color");
    value.ratio = required<double>(json, "ratio");
}

void to_json(Json& json, const Outer& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("flag", value.flag)
               .put("items", value.items)
               .put("color", value.color)
               .put("ratio", value.ratio)
               .take();
}

TEST(Json, DecodesAFullRecordAndIgnoresUnknownKeys)
{
    const auto outer = decodeJson<Outer>(QByteArray(R"({"_id":"a1","flag":false,"extra":[1,2],
        "items":[{"name":" Ünïcode ","count":3},{"name":""}],"color":"dark-blue","ratio":2})"));
    EXPECT_EQ(outer.id, "a1");
    EXPECT_EQ(outer.flag, false);
    ASSERT_EQ(outer.items.size(), 2u);
    EXPECT_EQ(outer.items[0].name, " Ünïcode ");
    EXPECT_EQ(outer.items[0].count, 3);
    EXPECT_EQ(outer.items[1].name, "");
    EXPECT_FALSE(outer.items[1].count.has_value());
    EXPECT_EQ(outer.color, Color::darkBlue);
    EXPECT_DOUBLE_EQ(outer.ratio, 2.0);
}

TEST(Json, MissingAndNullOptionalsAreAbsent)
{
    const auto outer = decodeJson<Outer>(QByteArray(R"({"_id":"x","flag":null,"items":[],"ratio":0.5})"));
    EXPECT_FALSE(outer.flag.has_value());
    EXPECT_FALSE(outer.color.has_value());
}

struct BadInput {
    const char* name;
    const char* json;
    const char* path;

    friend void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }
};

class JsonBadInput : public ::testing::TestWithParam<BadInput> { };

TEST_P(JsonBadInput, FailsNamingTheKey)
{
    const auto& input = GetParam();
    try {
        decodeJson<Outer>(QByteArray(input.json));
        FAIL() << "decoded " << input.json;
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.path(), input.path) << error.what();
        EXPECT_NE(std::string(error.what()).find(input.path), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, JsonBadInput,
    ::testing::Values(BadInput { "missingRequired", R"({"items":[],"ratio":1})", "_id" },
        BadInput { "nullRequired", R"({"_id":null,"items":[],"ratio":1})", "_id" },
        BadInput { "numberIsNotText", R"({"_id":5,"items":[],"ratio":1})", "_id" },
        BadInput { "textIsNotBool", R"({"_id":"a","flag":"true","items":[],"ratio":1})", "flag" },
        BadInput { "numberIsNotBool", R"({"_id":"a","flag":1,"items":[],"ratio":1})", "flag" },
        BadInput { "boolIsNotNumber", R"({"_id":"a","items":[],"ratio":true})", "ratio" },
        BadInput {
            "fractionIsNotInteger", R"({"_id":"a","items":[{"name":"n","count":1.5}],"ratio":1})", "items[0].count" },
        BadInput {
            "boolIsNotInteger", R"({"_id":"a","items":[{"name":"n","count":true}],"ratio":1})", "items[0].count" },
        BadInput {
            "textIsNotInteger", R"({"_id":"a","items":[{"name":"n","count":"3"}],"ratio":1})", "items[0].count" },
        BadInput { "integerOutOfRange", R"({"_id":"a","items":[{"name":"n","count":18446744073709551615}],"ratio":1})",
            "items[0].count" },
        BadInput { "oneBadElementFailsTheList", R"({"_id":"a","items":[{"name":"ok"},{"count":1}],"ratio":1})",
            "items[1].name" },
        BadInput { "objectIsNotList", R"({"_id":"a","items":{},"ratio":1})", "items" },
        BadInput { "unknownEnumText", R"({"_id":"a","items":[],"color":"Red","ratio":1})", "color" },
        BadInput { "notAnObject", R"([1,2])", "" }, BadInput { "notJson", R"({"_id":)", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Json, WholeFloatsAreIntegers)
{
    const auto inner = decodeJson<Inner>(QByteArray(R"({"name":"n","count":2.0})"));
    EXPECT_EQ(inner.count, 2);
}

TEST(Json, EncodesInFieldOrderWithoutAbsentOptionals)
{
    Outer outer { "id-1", std::nullopt, { Inner { "b", 7 }, Inner { "a", std::nullopt } }, Color::red, 1.5 };
    EXPECT_EQ(dumpJson(encodeJson(outer)),
        QByteArray(R"({"_id":"id-1","items":[{"name":"b","count":7},{"name":"a"}],"color":"red","ratio":1.5})"));

    const auto back = decodeJson<Outer>(dumpJson(encodeJson(outer)));
    EXPECT_EQ(back.items[0].count, 7);
    EXPECT_EQ(back.color, Color::red);
}

TEST(Json, EnumerationTextsCompareExactly)
{
    EXPECT_EQ(enumFromText<Color>("red"), Color::red);
    EXPECT_FALSE(enumFromText<Color>("RED").has_value());
    EXPECT_FALSE(enumFromText<Color>("red ").has_value());
    EXPECT_EQ(enumText(Color::darkBlue), "dark-blue");
}

// `depth` arrays one inside the other, as the value of "_id" in an object with a later key.
std::string nestedDocument(std::size_t depth)
{
    return R"({"_id": )" + std::string(depth, '[') + std::string(depth, ']') + R"(, "trigger": 1})";
}

TEST(Json, NestingDeeperThanTheBoundIsADecodingError)
{
    // Far too deep: an error, never a crash (the parse and the tear-down of such a value recurse).
    try {
        parseJson(nestedDocument(100'000));
        FAIL() << "a document nested 100,000 deep was accepted";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.path(), "");
        EXPECT_EQ(error.reason(), "nested deeper than 256 levels");
    }
    EXPECT_THROW(decodeJson<Outer>(QByteArray::fromStdString(nestedDocument(100'000))), JsonDecodeError);

    // The object is a level of its own: 255 arrays inside it are 256 levels, 256 are one too many.
    EXPECT_NO_THROW(parseJson(nestedDocument(maxJsonDepth - 1)));
    EXPECT_THROW(parseJson(nestedDocument(maxJsonDepth)), JsonDecodeError);
    // Brackets inside texts, also after an escaped quote, are no nesting.
    const std::string brackets = R"(["a\"[[[[[[", "b\\", ")" + std::string(1000, '{') + R"("])";
    EXPECT_NO_THROW(parseJson(brackets));
}

TEST(Json, InvalidUtf8FailsToEncode)
{
    Inner inner { std::string("\xff\xfe"), std::nullopt };
    EXPECT_THROW(dumpJson(encodeJson(inner)), JsonEncodeError);
}

} // namespace

} // namespace qst
