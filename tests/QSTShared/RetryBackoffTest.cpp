#include "QSTShared/RetryBackoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace qst {
namespace {

using std::chrono::milliseconds;

struct BackoffCase {
    const char* name;
    milliseconds first;
    milliseconds maximum;
    std::vector<milliseconds> waits;
};

TEST(RetryBackoffTest, EachFailureWaitsTwiceAsLongUpToTheLongestWait)
{
    const std::vector<BackoffCase> cases {
        { "the defaults: 2 s doubling to a minute", RetryBackoff::kFirstDelay, RetryBackoff::kMaximumDelay,
            { milliseconds(2'000), milliseconds(4'000), milliseconds(8'000), milliseconds(16'000), milliseconds(32'000),
                milliseconds(60'000), milliseconds(60'000) } },
        { "a first wait of 5 s", milliseconds(5'000), milliseconds(60'000),
            { milliseconds(5'000), milliseconds(10'000), milliseconds(20'000), milliseconds(40'000),
                milliseconds(60'000) } },
        { "a longest wait under the first", milliseconds(5'000), milliseconds(1'000),
            { milliseconds(5'000), milliseconds(5'000) } },
        { "no first wait", milliseconds(0), milliseconds(3),
            { milliseconds(1), milliseconds(2), milliseconds(3), milliseconds(3) } },
        { "a longest wait near the limit", milliseconds(1), milliseconds::max(),
            { milliseconds(1), milliseconds(2), milliseconds(4) } },
    };
    for (const BackoffCase& each : cases) {
        RetryBackoff backoff(each.first, each.maximum);
        std::vector<milliseconds> announced;
        std::vector<milliseconds> waits;
        for (std::size_t i = 0; i < each.waits.size(); ++i) {
            announced.push_back(backoff.nextDelay());
            waits.push_back(backoff.failed());
        }
        EXPECT_EQ(waits, each.waits) << each.name;
        EXPECT_EQ(announced, waits) << each.name << ": the wait announced is the one used";
    }
}

TEST(RetryBackoffTest, ASuccessStartsOverAndTheWaitNeverOverflows)
{
    RetryBackoff backoff(milliseconds(2'000), milliseconds::max());
    for (int i = 0; i < 200; ++i) {
        EXPECT_GT(backoff.failed(), milliseconds(0));
    }
    EXPECT_EQ(backoff.nextDelay(), milliseconds::max());
    backoff.reset();
    EXPECT_EQ(backoff.failed(), milliseconds(2'000));
    EXPECT_EQ(backoff.nextDelay(), milliseconds(4'000));
}

} // namespace
} // namespace qst
