#include "QSTShared/LogHub.h"

#include "QSTShared/LogTextEscaper.h"
#include "QSTShared/SecretRedactor.h"

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

namespace qst {

// The spdlog logger in front of the hub: it formats the message and hands the record over.
class LogHub::Logger final : public spdlog::logger {
public:
    explicit Logger(LogHub& hub) : spdlog::logger("quellstay"), hub_(hub) { }

protected:
    void sink_it_(const spdlog::details::log_msg& record) override { hub_.dispatch(record); }
    void flush_() override { hub_.flush(); }

private:
    LogHub& hub_;
};

LogHub::LogHub(std::chrono::milliseconds flushInterval)
    : logger_(std::make_shared<Logger>(*this)),
      fallback_(std::make_shared<spdlog::sinks::stderr_sink_mt>()),
      flushInterval_(flushInterval)
{
    fallback_->set_pattern(std::string(kRecordPattern));
    sinkLevelsChanged();
}

LogHub::~LogHub()
{
    shutdown();
}

LogHub& LogHub::shared()
{
    // Never destroyed, so that code running during exit can still log; the queue is written out
    // and the writer thread stopped by the exit handler.
    static LogHub* const hub = [] {
        auto* created = new LogHub();
        std::atexit([] { LogHub::shared().shutdown(); });
        return created;
    }();
    return *hub;
}

void LogHub::addSink(spdlog::sink_ptr sink)
{
    if (!sink) {
        return;
    }
    {
        const std::lock_guard lock(sinksMutex_);
        sinks_.push_back(std::move(sink));
    }
    sinkLevelsChanged();
}

bool LogHub::removeSink(const spdlog::sink_ptr& sink)
{
    flush();
    {
        const std::lock_guard lock(sinksMutex_);
        const auto found = std::find(sinks_.begin(), sinks_.end(), sink);
        if (found == sinks_.end()) {
            return false;
        }
        sinks_.erase(found);
    }
    sinkLevelsChanged();
    return true;
}

void LogHub::sinkLevelsChanged()
{
    std::vector<spdlog::sink_ptr> targets = sinks();
    if (targets.empty()) {
        targets.push_back(fallback_);
    }
    // The logger never goes below debug, the lowest level the application logs at.
    auto lowest = spdlog::level::off;
    for (const auto& sink : targets) {
        lowest = std::min(lowest, std::max(sink->level(), spdlog::level::debug));
    }
    logger_->set_level(lowest);
}

std::vector<spdlog::sink_ptr> LogHub::sinks() const
{
    const std::lock_guard lock(sinksMutex_);
    return sinks_;
}

spdlog::logger& LogHub::logger()
{
    return *logger_;
}

void LogHub::dispatch(const spdlog::details::log_msg& record)
{
    std::string text(record.payload.data(), record.payload.size());
    spdlog::details::log_msg safe = record;
    const bool redacted = SecretRedactor::redact(text);
    if (LogTextEscaper::escape(text) || redacted) {
        safe.payload = spdlog::string_view_t(text.data(), text.size());
    }

    if (record.level < spdlog::level::err) {
        enqueue(safe);
        return;
    }
    // An error: everything logged before it goes first, then the error, flushed, on this thread.
    // On the writer thread itself (a sink that logs) waiting would never end.
    {
        std::unique_lock lock(queueMutex_);
        if (std::this_thread::get_id() != writerId_) {
            waitUntilWritten(lock);
        }
    }
    write(safe);
    flushSinks();
}

void LogHub::enqueue(const spdlog::details::log_msg& record)
{
    std::unique_lock lock(queueMutex_);
    if (stopped_ || std::this_thread::get_id() == writerId_) {
        lock.unlock();
        write(record);
        if (record.level >= spdlog::level::warn) {
            flushSinks();
        }
        return;
    }
    if (!writer_.joinable()) {
        writer_ = std::thread([this] { run(); });
        writerId_ = writer_.get_id();
    }
    queueChanged_.wait(lock, [this] { return queue_.size() < kQueueCapacity || stopped_; });
    if (stopped_) {
        lock.unlock();
        write(record);
        if (record.level >= spdlog::level::warn) {
            flushSinks();
        }
        return;
    }
    queue_.emplace_back(record);
    queueChanged_.notify_all();
}

void LogHub::waitUntilWritten(std::unique_lock<std::mutex>& lock)
{
    queueChanged_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void LogHub::run()
{
    using SteadyClock = std::chrono::steady_clock;
    // Records written since the sinks were last flushed, and when the first of them was.
    std::optional<SteadyClock::time_point> unflushedSince;
    std::unique_lock lock(queueMutex_);
    for (;;) {
        const auto ready = [this] { return !queue_.empty() || stopped_; };
        if (unflushedSince) {
            queueChanged_.wait_until(lock, *unflushedSince + flushInterval_, ready);
        } else {
            queueChanged_.wait(lock, ready);
        }
        const bool flushDue = unflushedSince
            && (SteadyClock::now() >= *unflushedSince + flushInterval_ || (queue_.empty() && stopped_));
        if (flushDue) {
            unflushedSince.reset();
            writing_ = true;
            lock.unlock();
            flushSinks();
            lock.lock();
            writing_ = false;
            queueChanged_.notify_all();
            continue;
        }
        if (queue_.empty()) {
            if (stopped_) {
                return; // written out
            }
            continue; // woken before the flush is due, with nothing new
        }
        spdlog::details::log_msg_buffer record(std::move(queue_.front()));
        queue_.pop_front();
        writing_ = true;
        queueChanged_.notify_all();
        lock.unlock();
        write(record);
        // A warning is on disk at once; other records within the flush interval.
        if (record.level >= spdlog::level::warn) {
            flushSinks();
            unflushedSince.reset();
        } else if (!unflushedSince) {
            unflushedSince = SteadyClock::now();
        }
        lock.lock();
        writing_ = false;
        queueChanged_.notify_all();
    }
}

void LogHub::write(const spdlog::details::log_msg& record)
{
    std::vector<spdlog::sink_ptr> targets = sinks();
    if (targets.empty()) {
        targets.push_back(fallback_);
    }
    for (const auto& sink : targets) {
        if (!sink->should_log(record.level)) {
            continue;
        }
        try {
            sink->log(record);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Log sink failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "Log sink failed\n");
        }
    }
}

void LogHub::flushSinks()
{
    std::vector<spdlog::sink_ptr> targets = sinks();
    targets.push_back(fallback_);
    for (const auto& sink : targets) {
        try {
            sink->flush();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Log sink failed to flush: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "Log sink failed to flush\n");
        }
    }
}

void LogHub::flush()
{
    {
        std::unique_lock lock(queueMutex_);
        if (std::this_thread::get_id() != writerId_) {
            waitUntilWritten(lock);
        }
    }
    flushSinks();
}

void LogHub::shutdown()
{
    std::thread writer;
    {
        std::unique_lock lock(queueMutex_);
        if (stopped_) {
            return;
        }
        // The writer thread writes out the queue, then ends; records logged meanwhile are
        // written at once by their callers.
        stopped_ = true;
        queueChanged_.notify_all();
        if (std::this_thread::get_id() == writerId_) {
            return;
        }
        writer = std::move(writer_);
    }
    if (writer.joinable()) {
        writer.join();
    }
    flushSinks();
}

} // namespace qst
