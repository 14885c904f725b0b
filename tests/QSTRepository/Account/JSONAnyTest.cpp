#include "QSTRepository/Account/JSONAny.h"
#include "QSTRepository/Account/JSONCodingKey.h"
#include "QSTRepository/Account/JSONNull.h"

#include "AccountTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using test::parsed;

TEST(JSONAny, EachKindReadsAndWritesBack)
{
    const Json list = parsed(R"([true, 1, 1.5, "text", null, [2], {"k": false}])");
    std::vector<JSONAny::Kind> kinds;
    for (const auto& element : list) {
        const JSONAny value = JSONAny::fromJson(element);
        kinds.push_back(value.kind());
        EXPECT_EQ(encodeJson(value), element);
    }
    EXPECT_EQ(kinds,
        (std::vector { JSONAny::Kind::boolean, JSONAny::Kind::integer, JSONAny::Kind::number, JSONAny::Kind::text,
            JSONAny::Kind::null, JSONAny::Kind::list, JSONAny::Kind::object }));

    const JSONAny whole = JSONAny::fromJson(list);
    EXPECT_EQ(whole.kind(), JSONAny::Kind::list);
    EXPECT_EQ(encodeJson(whole), list);
}

TEST(JSONAny, NumbersBooleansAndTexts)
{
    const struct {
        const char* json;
        JSONAny::Kind kind;
    } table[] = {
        { "9223372036854775807", JSONAny::Kind::integer },
        { "-9223372036854775808", JSONAny::Kind::integer },
        { "9223372036854775808", JSONAny::Kind::number },
        { "0", JSONAny::Kind::integer },
        { "1", JSONAny::Kind::integer },
        { R"("true")", JSONAny::Kind::text },
        { "false", JSONAny::Kind::boolean },
        { "[]", JSONAny::Kind::list },
        { "{}", JSONAny::Kind::object },
        { "null", JSONAny::Kind::null },
    };
    for (const auto& row : table) {
        EXPECT_EQ(JSONAny::fromJson(parsed(row.json)).kind(), row.kind) << row.json;
    }
    EXPECT_TRUE(JSONAny::fromJson(parsed("9223372036854775808")).value().is_number_float());
    EXPECT_EQ(JSONAny::fromJson(parsed("[]")).value(), Json::array());
    EXPECT_EQ(JSONAny::fromJson(parsed("{}")).value(), Json::object());
}

TEST(JSONAny, NestedValuesFollowTheSameRules)
{
    const Json json = parsed(R"([{"a": [{"b": [1, 18446744073709551615, "x"]}]}, [[[]]]])");
    const JSONAny value = JSONAny::fromJson(json);
    const Json& inner = value.value()[0]["a"][0]["b"];
    EXPECT_TRUE(inner[0].is_number_integer());
    EXPECT_TRUE(inner[1].is_number_float());
    EXPECT_EQ(inner[2], "x");
    EXPECT_EQ(encodeJson(value)[1], parsed("[[[]]]"));
}

TEST(JSONNull, OnlyNullReadsAndAllAreEqual)
{
    EXPECT_NO_THROW(JSONNull::fromJson(Json(nullptr)));
    try {
        JSONNull::fromJson(Json(0));
        FAIL() << "read 0 as null";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.reason(), "Wrong type for JSONNull");
    }
    EXPECT_EQ(JSONNull {}, JSONNull {});
    EXPECT_EQ(std::hash<JSONNull> {}(JSONNull {}), 0u);
    EXPECT_EQ(encodeJson(JSONNull {}), Json(nullptr));
}

TEST(JSONCodingKey, TextKeysOnly)
{
    EXPECT_FALSE(JSONCodingKey::fromInt(3).has_value());
    const JSONCodingKey key("any key");
    EXPECT_EQ(key.stringValue(), "any key");
    EXPECT_FALSE(key.intValue().has_value());
}

} // namespace
} // namespace qst
