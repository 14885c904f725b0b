#include "QSTShared/AppLogger.h"

#include "RecordingSink.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(AppLogger, WritesTheMessageAsItIsAtItsLevel)
{
    auto sink = std::make_shared<test::RecordingSink>("%n|%l|%s|%v");
    AppLogger logger(sink);
    logger.info("50% done {} %s");
    logger.debug("debug text");
    logger.error("failed");

    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].formatted, "com.ios.Quellstay/Monitoring|info|AppLoggerTest.cpp|50% done {} %s\n");
    EXPECT_EQ(entries[1].level, spdlog::level::debug);
    EXPECT_EQ(entries[2].level, spdlog::level::err);
    EXPECT_EQ(sink->flushes(), 1);
}

TEST(AppLogger, WritesNothingForADisabledLevelAndNoSecrets)
{
    auto sink = std::make_shared<test::RecordingSink>("%v");
    AppLogger logger(sink);
    logger.logger().set_level(spdlog::level::info);
    logger.debug("not enabled");
    logger.info("header Authorization: Bearer abc123");
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "header Authorization: Bearer <redacted>");
}

} // namespace
} // namespace qst
