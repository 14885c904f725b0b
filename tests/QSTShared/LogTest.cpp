#include "QSTShared/Log.h"
#include "QSTShared/LogHub.h"

#include "RecordingSink.h"

#include <gtest/gtest.h>

#include <memory>

namespace qst {
namespace {

// A sink on the shared hub for the length of one test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { LogHub::shared().addSink(sink); }
    void TearDown() override { LogHub::shared().removeSink(sink); }

    std::string captured()
    {
        LogHub::shared().flush();
        return sink->all();
    }

    std::shared_ptr<test::RecordingSink> sink = std::make_shared<test::RecordingSink>();
};

TEST_F(LogTest, RecordsCarryLevelSourceAndValuesAsTheyAre)
{
    const int line = __LINE__ + 1;
    QST_LOG_WARNING("value {} and {} and {}", 42, QStringLiteral("text ü"), "50% {} done");
    QST_LOG_DEBUG("debug {}", 1);
    QST_LOG_INFO("info {}", 2);
    QST_LOG_ERROR("error {}", 3);

    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].formatted,
        "warning|LogTest.cpp|TestBody|" + std::to_string(line) + "|value 42 and text ü and 50% {} done\n");
    EXPECT_EQ(entries[1].level, spdlog::level::debug);
    EXPECT_EQ(entries[2].level, spdlog::level::info);
    EXPECT_EQ(entries[3].level, spdlog::level::err);
}

TEST_F(LogTest, NoSecretReachesASink)
{
    const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJl";
    const std::string deviceId = "0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10";
    QST_LOG_INFO("Request headers: Authorization: Bearer {}", "opaque-token-123");
    QST_LOG_ERROR("Sign-in answer: {}", R"({"accessToken":"a1b2c3d4e5","user":{"name":"Ann"}})");
    QST_LOG_DEBUG("Restored session {} for device {}", jwt, deviceId);
    QST_LOG_WARNING("Retrying with token={}&password={}", "t0k3n", "hunter2");

    const std::string text = captured();
    for (const char* secret : { "opaque-token-123", "a1b2c3d4e5", "t0k3n", "hunter2" }) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    }
    EXPECT_EQ(text.find(jwt), std::string::npos) << text;
    EXPECT_EQ(text.find("c2lnbmF0dXJl"), std::string::npos) << text;
    // What is not a secret stays readable.
    EXPECT_NE(text.find(deviceId), std::string::npos) << text;
    EXPECT_NE(text.find(R"("user":{"name":"Ann"})"), std::string::npos) << text;
    EXPECT_NE(text.find("Authorization: Bearer <redacted>"), std::string::npos) << text;
}

} // namespace
} // namespace qst
