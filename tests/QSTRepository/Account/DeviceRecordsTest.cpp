#include "QSTRepository/Account/DeviceModel.h"
#include "QSTShared/Date.h"

#include "AccountTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using test::deviceJson;
using test::parsed;

TEST(DeviceModel, ReadsEveryField)
{
    const auto device = decodeJson<DeviceModel>(deviceJson());
    EXPECT_EQ(device.id, "rec-1");
    EXPECT_EQ(device.appStatus, "active");
    EXPECT_EQ(device.deviceID, "dev-1");
    ASSERT_TRUE(device.lastSeen.has_value());
    EXPECT_EQ(millisecondsSince1970(*device.lastSeen), 1709634030123);
    EXPECT_EQ(device.notificationToken, "push-1");
    EXPECT_EQ(device.platform.deviceModelName, "Mac14,2");
    EXPECT_EQ(device.platform.deviceSpecs.memory, "16 GB");
    EXPECT_EQ(device.platform.deviceSpecs.id, "s-1");
    EXPECT_EQ(device.platform.client, QSTClientEnum::macos);
}

TEST(DeviceModel, LastSeen)
{
    for (const char* lastSeen : { R"("2024-03-05T10:20:30Z")", R"("soon")", R"("")", "null" }) {
        Json json = deviceJson();
        json["lastSeen"] = parsed(lastSeen);
        EXPECT_FALSE(decodeJson<DeviceModel>(json).lastSeen.has_value()) << lastSeen;
    }
    Json without = deviceJson();
    without.erase("lastSeen");
    EXPECT_FALSE(decodeJson<DeviceModel>(without).lastSeen.has_value());

    Json number = deviceJson();
    number["lastSeen"] = 1709634030;
    EXPECT_EQ(test::decodeError<DeviceModel>(number)->path(), "lastSeen");
}

TEST(DeviceModel, StrictFields)
{
    const struct {
        const char* pointer;
        Json value;
        const char* path;
    } table[] = {
        { "/platform/client", "MacOS", "platform.client" },
        { "/platform/client", "linux", "platform.client" },
        { "/platform/version", "0", "platform.version" },
        { "/platform/version", 0.5, "platform.version" },
        { "/platform/deviceSpecs/RAM", nullptr, "platform.deviceSpecs.RAM" },
        { "/deviceId", nullptr, "deviceId" },
        { "/platform/os", 1, "platform.os" },
    };
    for (const auto& row : table) {
        Json json = deviceJson();
        json[Json::json_pointer(row.pointer)] = row.value;
        EXPECT_EQ(test::decodeError<DeviceModel>(json)->path(), row.path) << row.pointer;
    }

    Json noSpecsId = deviceJson();
    noSpecsId["platform"]["deviceSpecs"]["_id"] = nullptr;
    EXPECT_FALSE(decodeJson<DeviceModel>(noSpecsId).platform.deviceSpecs.id.has_value());
    Json version = deviceJson();
    version["platform"]["version"] = 12;
    EXPECT_EQ(decodeJson<DeviceModel>(version).platform.version, 12);
}

TEST(DeviceSpecs, WritingAndMemoryText)
{
    EXPECT_EQ(test::encoded(DeviceSpecs { "8 GB", "8 GB", std::nullopt }), R"({"Memory":"8 GB","RAM":"8 GB"})");
    EXPECT_EQ(test::encoded(DeviceSpecs { "8 GB", "8 GB", "x" }), R"({"Memory":"8 GB","RAM":"8 GB","_id":"x"})");

    constexpr std::uint64_t kGiB = std::uint64_t { 1 } << 30;
    const std::pair<std::uint64_t, std::string> table[] = {
        { 16 * kGiB, "16 GB" },
        { 8 * kGiB + kGiB / 2, "9 GB" },
        { 8 * kGiB - 1, "8 GB" },
        { 8 * kGiB + kGiB / 2 - 1, "8 GB" },
        { 0, "0 GB" },
        { kGiB / 2, "1 GB" },
        { UINT64_MAX, "17179869184 GB" },
    };
    for (const auto& [bytes, text] : table) {
        EXPECT_EQ(DeviceSpecs::memoryText(bytes), text) << bytes;
    }
}

TEST(QSTClientEnum, Texts)
{
    EXPECT_EQ(qstClientFromRawValue("web"), QSTClientEnum::web);
    EXPECT_FALSE(qstClientFromRawValue("Web").has_value());
    EXPECT_FALSE(qstClientFromRawValue("").has_value());
    EXPECT_EQ(rawValue(QSTClientEnum::android), "android");
}

} // namespace
} // namespace qst
