#include "QSTShared/LogHub.h"
#include "QSTShared/SystemLogSink.h"

#include <spdlog/spdlog.h>

#include "Async.h"
#include "RecordingSink.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace qst {
namespace {

#define HUB_LOG(hub, level, ...) SPDLOG_LOGGER_CALL((&(hub).logger()), level, __VA_ARGS__)

// A sink that holds every info record until it is opened, so a test can see who waits for it.
class GateSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    void open()
    {
        const std::lock_guard lock(gateMutex_);
        open_ = true;
        opened_.notify_all();
    }
    int written()
    {
        const std::lock_guard lock(gateMutex_);
        return written_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg&) override
    {
        std::unique_lock lock(gateMutex_);
        // Bounded, so that a hub that wrongly writes on the caller's thread fails instead of hanging.
        opened_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
        ++written_;
    }
    void flush_() override { }

private:
    std::mutex gateMutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int written_ = 0;
};

class ThrowingSink final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg&) override { throw std::runtime_error("disk full"); }
    void flush_() override { }
};

TEST(LogHub, ListsSinksInTheOrderAdded)
{
    LogHub hub;
    auto a = std::make_shared<test::RecordingSink>();
    auto b = std::make_shared<test::RecordingSink>();
    auto c = std::make_shared<test::RecordingSink>();
    hub.addSink(b);
    hub.addSink(a);
    hub.addSink(c);
    EXPECT_EQ(hub.sinks(), (std::vector<spdlog::sink_ptr> { b, a, c }));
    EXPECT_TRUE(hub.removeSink(a));
    EXPECT_FALSE(hub.removeSink(a));
    EXPECT_EQ(hub.sinks(), (std::vector<spdlog::sink_ptr> { b, c }));
}

TEST(LogHub, ErrorsAreWrittenAndFlushedBeforeTheCallReturnsAfterEverythingEarlier)
{
    LogHub hub;
    auto sink = std::make_shared<test::RecordingSink>("%v");
    hub.addSink(sink);

    HUB_LOG(hub, spdlog::level::info, "first {}", 1);
    HUB_LOG(hub, spdlog::level::debug, "second");
    HUB_LOG(hub, spdlog::level::warn, "third");
    HUB_LOG(hub, spdlog::level::err, "failure {}", "x");

    // No flush by the test: the error call itself waited for the queue, wrote, and flushed.
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, "first 1");
    EXPECT_EQ(entries[1].text, "second");
    EXPECT_EQ(entries[2].text, "third");
    EXPECT_EQ(entries[3].text, "failure x");
    EXPECT_EQ(entries[3].thread, std::this_thread::get_id());
    EXPECT_NE(entries[0].thread, std::this_thread::get_id());
    EXPECT_GE(sink->flushes(), 1);
}

TEST(LogHub, OtherLevelsReturnBeforeTheSinkHasWritten)
{
    LogHub hub;
    auto gate = std::make_shared<GateSink>();
    hub.addSink(gate);

    HUB_LOG(hub, spdlog::level::info, "queued");
    HUB_LOG(hub, spdlog::level::debug, "queued too");
    EXPECT_EQ(gate->written(), 0);

    gate->open();
    hub.flush();
    EXPECT_EQ(gate->written(), 2);
}

TEST(LogHub, AFailingSinkDoesNotStopTheOthers)
{
    LogHub hub;
    auto sink = std::make_shared<test::RecordingSink>("%v");
    hub.addSink(std::make_shared<ThrowingSink>());
    hub.addSink(sink);

    HUB_LOG(hub, spdlog::level::info, "a");
    HUB_LOG(hub, spdlog::level::err, "b");
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].text, "b");
}

TEST(LogHub, ShutdownWritesOutTheQueueAndLaterRecordsGoStraightThrough)
{
    auto sink = std::make_shared<test::RecordingSink>("%v");
    {
        LogHub hub;
        hub.addSink(sink);
        for (int i = 0; i < 500; ++i) {
            HUB_LOG(hub, spdlog::level::debug, "record {}", i);
        }
        hub.shutdown();
        EXPECT_EQ(sink->entries().size(), 500u);

        HUB_LOG(hub, spdlog::level::info, "after");
        ASSERT_EQ(sink->entries().size(), 501u);
        EXPECT_EQ(sink->entries().back().thread, std::this_thread::get_id());
    }
    const auto entries = sink->entries();
    for (std::size_t i = 0; i < 500; ++i) {
        EXPECT_EQ(entries[i].text, "record " + std::to_string(i));
    }
}

TEST(LogHub, SinksKeepTheirOwnLevel)
{
    LogHub hub;
    auto errorsOnly = std::make_shared<test::RecordingSink>("%v");
    errorsOnly->set_level(spdlog::level::err);
    hub.addSink(errorsOnly);
    HUB_LOG(hub, spdlog::level::info, "skipped");
    HUB_LOG(hub, spdlog::level::err, "kept");
    hub.flush();
    ASSERT_EQ(errorsOnly->entries().size(), 1u);
    EXPECT_EQ(errorsOnly->entries()[0].text, "kept");
}

// A format argument that counts how often it is formatted.
struct Counted {
    int* formatted;
};
} // namespace
} // namespace qst

template <> struct fmt::formatter<qst::Counted> : fmt::formatter<std::string_view> {
    template <typename FormatContext> auto format(const qst::Counted& value, FormatContext& context) const
    {
        ++*value.formatted;
        return fmt::formatter<std::string_view>::format("counted", context);
    }
};

namespace qst {
namespace {

TEST(LogHub, RecordsBelowEverySinksLevelAreNotFormatted)
{
    LogHub hub;
    int formatted = 0;
    // No sink yet: standard error takes every level the application logs at.
    EXPECT_TRUE(hub.logger().should_log(spdlog::level::debug));

    auto infoSink = std::make_shared<test::RecordingSink>("%v");
    infoSink->set_level(spdlog::level::info);
    hub.addSink(infoSink);
    HUB_LOG(hub, spdlog::level::debug, "{}", Counted { &formatted });
    EXPECT_EQ(formatted, 0);
    HUB_LOG(hub, spdlog::level::info, "{}", Counted { &formatted });
    EXPECT_EQ(formatted, 1);
    hub.flush();

    // The lowest level of all sinks counts, also when it changes after the sink was added.
    auto errorSink = std::make_shared<test::RecordingSink>("%v");
    errorSink->set_level(spdlog::level::err);
    hub.addSink(errorSink);
    infoSink->set_level(spdlog::level::warn);
    hub.sinkLevelsChanged();
    HUB_LOG(hub, spdlog::level::info, "{}", Counted { &formatted });
    EXPECT_EQ(formatted, 1);
    ASSERT_TRUE(hub.removeSink(infoSink));
    HUB_LOG(hub, spdlog::level::warn, "{}", Counted { &formatted });
    EXPECT_EQ(formatted, 1);
    HUB_LOG(hub, spdlog::level::err, "{}", Counted { &formatted });
    EXPECT_EQ(formatted, 2);

    // Back to standard error alone when the last sink goes.
    ASSERT_TRUE(hub.removeSink(errorSink));
    EXPECT_TRUE(hub.logger().should_log(spdlog::level::debug));
    hub.flush();
    ASSERT_EQ(infoSink->entries().size(), 1u);
    ASSERT_EQ(errorSink->entries().size(), 1u);
}

// The engine logs at debug level at each tick (once a second) while it idles: with the system log
// among the sinks, as the application has it, such a record is dropped where it is made, neither
// formatted nor handed to the writer.
TEST(LogHub, TheSystemLogTakesNoDebugRecords)
{
    LogHub hub;
    hub.addSink(SystemLogSink::shared());
    int formatted = 0;
    HUB_LOG(hub, spdlog::level::debug, "{}", Counted { &formatted });
    EXPECT_EQ(formatted, 0);
    EXPECT_FALSE(hub.logger().should_log(spdlog::level::debug));
    EXPECT_TRUE(hub.logger().should_log(spdlog::level::info));
    EXPECT_TRUE(hub.removeSink(SystemLogSink::shared()));
}

TEST(LogHub, AWarningIsFlushedOnceWrittenWithoutWaitingForTheFlushInterval)
{
    LogHub hub(std::chrono::hours(1));
    auto sink = std::make_shared<test::RecordingSink>("%v");
    hub.addSink(sink);
    HUB_LOG(hub, spdlog::level::info, "routine");
    HUB_LOG(hub, spdlog::level::warn, "the browser publishes nothing");
    // No flush by the test, and the interval is an hour away: only the warning flushes.
    EXPECT_TRUE(test::waitUntil([&] { return sink->flushes() >= 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(sink->entries().size(), 2u);
}

TEST(LogHub, OtherRecordsAreFlushedWithinTheFlushInterval)
{
    LogHub hub;
    auto sink = std::make_shared<test::RecordingSink>("%v");
    hub.addSink(sink);
    HUB_LOG(hub, spdlog::level::info, "routine");
    EXPECT_TRUE(test::waitUntil([&] { return sink->flushes() >= 1; }, std::chrono::seconds(20)));
    ASSERT_EQ(sink->entries().size(), 1u);
    EXPECT_EQ(sink->entries().front().flushesBefore, 0);
}

TEST(LogHub, TextFromOutsideIsEscapedBeforeItReachesASink)
{
    struct Case {
        const char* name;
        std::string message;
        std::string written;
    };
    const std::vector<Case> cases {
        { "valid text of any language stays", "Grüße 👋 from 東京", "Grüße 👋 from 東京" },
        { "a stray continuation byte", "name: a\x80z", "name: a\\x80z" },
        { "a sequence cut short at the end", "name: \xE2\x82", "name: \\xE2\\x82" },
        { "an overlong form of a slash", "path: \xC0\xAF", "path: \\xC0\\xAF" },
        { "an encoded surrogate", "x\xED\xA0\x80y", "x\\xED\\xA0\\x80y" },
        { "a line break cannot forge a record", "title\n[error] forged", "title\\n[error] forged" },
        { "carriage return, tab, escape and delete", "a\rb\tc\x1B[31md\x7F", "a\\rb\\tc\\x1B[31md\\x7F" },
        { "a C1 control", "next\xC2\x85line", "next\\u{85}line" },
    };
    LogHub hub;
    auto sink = std::make_shared<test::RecordingSink>("%v");
    hub.addSink(sink);
    for (const Case& c : cases) {
        HUB_LOG(hub, spdlog::level::err, "{}", c.message);
    }
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(entries[i].text, cases[i].written) << cases[i].name;
    }
}

} // namespace
} // namespace qst
