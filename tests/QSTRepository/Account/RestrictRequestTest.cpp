#include "QSTRepository/Account/RestrictRequest.h"
#include "QSTShared/Date.h"

#include "AccountTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using test::parsed;
using test::restrictRequestJson;

Json requestWith(std::string_view key, Json value)
{
    Json json = restrictRequestJson();
    json[std::string(key)] = std::move(value);
    return json;
}

Json requestWithout(std::string_view key)
{
    Json json = restrictRequestJson();
    json.erase(std::string(key));
    return json;
}

TEST(RestrictRequest, ReadsEveryField)
{
    const auto request = decodeJson<RestrictRequest>(restrictRequestJson());
    ASSERT_TRUE(request.origin.has_value());
    EXPECT_EQ(request.origin->id, "o-1");
    EXPECT_EQ(request.origin->partner->fullName, "Pat Lee");
    EXPECT_EQ(request.reason, "need it");
    EXPECT_EQ(request.approveAt, "2024-05-01T11:00:00.000Z");
    EXPECT_EQ(request.requestId, "r-1");
    EXPECT_EQ(request.id(), "r-1");
    EXPECT_EQ(millisecondsSince1970(request.created), 1714557600123);
    EXPECT_EQ(request.requestData->id, "q-1");
    EXPECT_EQ(request.requestData->word, "bad");
    EXPECT_EQ(request.type, RestrictMeType::restrictMe);
    EXPECT_EQ(request.method, RestrictRequestMethod::logOut);
    EXPECT_EQ(request.processed, "no");
    EXPECT_EQ(request.status, RestrictMeStatus::approved);
    EXPECT_EQ(request.methodAndType(), "logOut restrictMe");

    const Json written = encodeJson(request);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
        (std::vector<std::string> { "origin", "reason", "requestId", "created", "approveAt", "request", "type",
            "method", "processed", "status" }));
    EXPECT_EQ(written["created"], "2024-05-01T10:00:00.123Z");
}

TEST(RestrictRequest, CreationTime)
{
    const struct {
        const char* text;
        std::optional<std::int64_t> milliseconds;
    } table[] = {
        { "2024-05-01T10:00:00.123Z", 1714557600123 },
        { "2024-05-01T12:00:00.123+02:00", 1714557600123 },
        { "2024-05-01T07:30:00.123-02:30", 1714557600123 },
        { "2024-05-01T10:00:00.1Z", 1714557600100 },
        { "2024-05-01T10:00:00Z", std::nullopt },
        { "2024-05-01", std::nullopt },
        { "", std::nullopt },
        { "2024-02-30T10:00:00.123Z", std::nullopt },
        { "2024-05-01T10:00:00.123", std::nullopt },
        { "2024-05-01 10:00:00.123Z", std::nullopt },
    };
    for (const auto& row : table) {
        const Json json = requestWith("created", row.text);
        if (row.milliseconds) {
            EXPECT_EQ(millisecondsSince1970(decodeJson<RestrictRequest>(json).created), *row.milliseconds) << row.text;
        } else {
            const auto error = test::decodeError<RestrictRequest>(json);
            ASSERT_TRUE(error.has_value()) << row.text;
            EXPECT_EQ(error->path(), "created");
            EXPECT_EQ(error->reason(), std::string("Invalid date: ") + row.text);
        }
    }
    // A missing or mistyped creation time is a plain key error, not the date error.
    EXPECT_EQ(test::decodeError<RestrictRequest>(requestWithout("created"))->reason(), "required key is missing");
    EXPECT_NE(test::decodeError<RestrictRequest>(requestWith("created", 5))->reason().rfind("Invalid date", 0), 0u);
}

TEST(RestrictRequest, LenientPayloadsAgainstStrictFields)
{
    // Anything inside "origin" never fails the request.
    const auto partnerOnly = decodeJson<RestrictRequest>(requestWith("origin", parsed(R"({"partner":{"_id":"p"}})")));
    ASSERT_TRUE(partnerOnly.origin.has_value());
    EXPECT_FALSE(partnerOnly.origin->id.has_value());
    EXPECT_FALSE(partnerOnly.origin->partner.has_value());
    EXPECT_FALSE(decodeJson<RestrictRequest>(requestWith("origin", "text")).origin.has_value());
    EXPECT_FALSE(decodeJson<RestrictRequest>(requestWith("origin", parsed(R"({"_id":4})"))).origin->id.has_value());

    // Inside "request", partner and word are lenient, the id is not.
    const auto wordNumber = decodeJson<RestrictRequest>(requestWith("request", parsed(R"({"_id":"q","word":7})")));
    EXPECT_FALSE(wordNumber.requestData->word.has_value());
    EXPECT_EQ(wordNumber.requestData->id, "q");
    EXPECT_FALSE(decodeJson<RestrictRequest>(requestWith("request", parsed(R"({"partner":{"_id":1}})")))
                     .requestData->partner.has_value());
    EXPECT_EQ(
        test::decodeError<RestrictRequest>(requestWith("request", parsed(R"({"_id":4})")))->path(), "request._id");

    // Status: absent or null is none; other texts fail. Type and method are exact.
    EXPECT_FALSE(decodeJson<RestrictRequest>(requestWithout("status")).status.has_value());
    EXPECT_FALSE(decodeJson<RestrictRequest>(requestWith("status", nullptr)).status.has_value());
    EXPECT_EQ(test::decodeError<RestrictRequest>(requestWith("status", "pending"))->path(), "status");
    EXPECT_EQ(test::decodeError<RestrictRequest>(requestWith("type", "RestrictMe"))->path(), "type");
    EXPECT_EQ(test::decodeError<RestrictRequest>(requestWith("method", "logout"))->path(), "method");
    EXPECT_EQ(test::decodeError<RestrictRequest>(requestWith("reason", 1))->path(), "reason");
    EXPECT_EQ(test::decodeError<RestrictRequest>(requestWithout("requestId"))->path(), "requestId");
}

TEST(RestrictRequest, AnUnknownTypeFailsTheWholeList)
{
    Json list = Json::array();
    list.push_back(restrictRequestJson());
    list.push_back(requestWith("type", "futureType"));
    const auto error = test::decodeError<std::vector<RestrictRequest>>(list);
    EXPECT_EQ(error->path(), "[1].type");
}

TEST(RestrictRequest, EqualityAndTitles)
{
    const auto approved = decodeJson<RestrictRequest>(restrictRequestJson());
    const auto rejected = decodeJson<RestrictRequest>(requestWith("status", "rejected"));
    EXPECT_EQ(approved, rejected);
    EXPECT_FALSE(approved == decodeJson<RestrictRequest>(requestWith("requestId", "r-2")));

    const std::vector<std::pair<RestrictRequestMethod, std::string_view>> titles {
        { RestrictRequestMethod::delete_, "Delete" },
        { RestrictRequestMethod::update, "Edit" },
        { RestrictRequestMethod::create, "Create" },
        { RestrictRequestMethod::logOut, "Logout/Uninstall" },
        { RestrictRequestMethod::deleteDevice, "Delete device" },
        { RestrictRequestMethod::deactivate, "Deactivate" },
        { RestrictRequestMethod::configureTrigger, "Edit" },
        { RestrictRequestMethod::turnOffPartnerSMS, "Disable SMS" },
    };
    for (const auto& [method, title] : titles) {
        RestrictRequest request = approved;
        request.method = method;
        EXPECT_EQ(request.methodTitle(), title);
    }
    EXPECT_EQ(decodeJson<RestrictRequest>(requestWith("method", "delete")).method, RestrictRequestMethod::delete_);
}

} // namespace
} // namespace qst
