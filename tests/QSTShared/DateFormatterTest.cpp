#include "QSTShared/QSTDateFormatters.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(DateFormatter, UtcReadsAndWritesTheServiceShape)
{
    const auto moment = QSTDateFormatters::utc().date("2024-05-01T13:45:07.250Z");
    ASSERT_TRUE(moment.has_value());
    EXPECT_EQ(moment->toMSecsSinceEpoch(), 1714571107250);
    EXPECT_EQ(QSTDateFormatters::utc().string(*moment), "2024-05-01T13:45:07.250Z");
}

TEST(DateFormatter, UtcRefusesOtherShapes)
{
    for (const char* text :
        { "2024-05-01T13:45:07Z", "2024-05-01T13:45:07.25Z", "2024-05-01T13:45:07.250+02:00", "2024-05-01T13:45:07.250",
            "2024-5-01T13:45:07.250Z", "2024-02-30T13:45:07.250Z", "2024-05-01T24:00:00.000Z",
            "2024-05-01 13:45:07.250Z", "+024-05-01T13:45:07.250Z", "2024-05-01T13:45:07.250z", "" }) {
        EXPECT_FALSE(QSTDateFormatters::utc().date(text).has_value()) << text;
    }
}

TEST(DateFormatter, LocalUsesTheCurrentZone)
{
    const test::ScopedTimeZone zone("Asia/Kolkata");
    const auto moment = QSTDateFormatters::local().date("2024-05-01T13:45:07.250Z");
    ASSERT_TRUE(moment.has_value());
    EXPECT_EQ(QSTDateFormatters::utc().string(*moment), "2024-05-01T08:15:07.250Z");
    EXPECT_EQ(QSTDateFormatters::local().string(*moment), "2024-05-01T13:45:07.250Z");
}

} // namespace
} // namespace qst
