#include "QSTShared/LogHub.h"

#include <spdlog/spdlog.h>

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

} // namespace
} // namespace qst
