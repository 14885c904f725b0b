#pragma once

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qst::test {

// A sink that keeps every record it is given, formatted with its pattern, with the writing
// thread, and counts flushes.
class RecordingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    struct Entry {
        spdlog::level::level_enum level;
        std::string text; // the message alone
        std::string formatted; // the whole line
        std::thread::id thread;
        int flushesBefore;
    };

    explicit RecordingSink(const std::string& pattern = "%l|%s|%!|%#|%v") { set_pattern(pattern); }

    std::vector<Entry> entries()
    {
        const std::lock_guard lock(mutex_);
        return entries_;
    }

    int flushes()
    {
        const std::lock_guard lock(mutex_);
        return flushes_;
    }

    // Every formatted line, joined.
    std::string all()
    {
        const std::lock_guard lock(mutex_);
        std::string text;
        for (const auto& entry : entries_) {
            text += entry.formatted;
        }
        return text;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& record) override
    {
        spdlog::memory_buf_t formatted;
        formatter_->format(record, formatted);
        entries_.push_back({ record.level, std::string(record.payload.data(), record.payload.size()),
            std::string(formatted.data(), formatted.size()), std::this_thread::get_id(), flushes_ });
    }

    void flush_() override { ++flushes_; }

private:
    std::vector<Entry> entries_;
    int flushes_ = 0;
};

} // namespace qst::test
