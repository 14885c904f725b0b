#pragma once

#include "QSTShared/Clock.h"

#include <spdlog/common.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace qst {

// Keeps a warning that holds on every tick (the same browser's address cannot be read, second
// after second) from filling the log. The first time it is noted it is written; while it goes
// on it is counted, and written again with its count at most once per summary interval; once it
// has not been noted for the quiet period it has ended, and its count since the last line is
// written with the next note or sweep. Records of the same text are the same warning. Main
// thread only; time comes from the caller, once per note.
//
//   QST_LOG_WARNING_LIMITED(repeats_, tick.clock.now(), "Can't get active url for bundleID: {}", id);
class LogRepeatLimiter {
public:
    static constexpr std::chrono::seconds kSummaryInterval { 60 };
    static constexpr std::chrono::seconds kQuietPeriod { 3 };

    // The warning `message` holds now: written when it starts, counted while it goes on.
    void warning(const spdlog::source_loc& where, Clock::TimePoint now, std::string message);

    // Writes the counts of the warnings that have ended by `now` and forgets them.
    void sweep(Clock::TimePoint now);

private:
    struct Run {
        spdlog::source_loc where;
        Clock::TimePoint started;
        Clock::TimePoint lastWritten;
        Clock::TimePoint lastNoted;
        std::int64_t unwritten = 0;
    };

    std::map<std::string, Run> runs_;
};

} // namespace qst

// A warning through `limiter` (a LogRepeatLimiter) at the moment `now`, with the call's source.
#define QST_LOG_WARNING_LIMITED(limiter, now, ...)                                                                     \
    (limiter).warning(spdlog::source_loc { __FILE__, __LINE__, SPDLOG_FUNCTION }, (now), fmt::format(__VA_ARGS__))
