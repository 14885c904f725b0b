#pragma once

// Collects what the application logs while it lives: one line per record, "level|message"
// (for example "debug|Window will be on screen: ...").

#include "QSTShared/Log.h"
#include "QSTShared/LogHub.h"

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qst::test {

class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_))
    {
        sink_->set_pattern("%l|%v");
        // Records are written from a queue: what was logged before, by an earlier test in the same
        // process, goes out first, so that none of it lands here.
        LogHub::shared().flush();
        LogHub::shared().addSink(sink_);
    }

    ~LogCapture() { LogHub::shared().removeSink(sink_); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines()
    {
        LogHub::shared().flush();
        std::vector<std::string> result;
        std::istringstream in(stream_.str());
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    }

    bool contains(const std::string& line)
    {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

} // namespace qst::test
