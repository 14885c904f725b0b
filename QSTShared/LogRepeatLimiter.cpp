#include "QSTShared/LogRepeatLimiter.h"

#include "QSTShared/Log.h"

#include <vector>

namespace qst {

namespace {

long long wholeSeconds(Clock::TimePoint::duration duration)
{
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

} // namespace

void LogRepeatLimiter::warning(const spdlog::source_loc& where, Clock::TimePoint now, std::string message)
{
    sweep(now);
    const auto found = runs_.find(message);
    if (found == runs_.end()) {
        appLog().log(where, spdlog::level::warn, "{}", message);
        runs_.emplace(std::move(message), Run { where, now, now, now, 0 });
        return;
    }
    Run& run = found->second;
    run.lastNoted = now;
    ++run.unwritten;
    if (now - run.lastWritten >= kSummaryInterval) {
        appLog().log(run.where, spdlog::level::warn, "{} (again {} times in the last {} s)", found->first,
            run.unwritten, wholeSeconds(now - run.lastWritten));
        run.unwritten = 0;
        run.lastWritten = now;
    }
}

void LogRepeatLimiter::sweep(Clock::TimePoint now)
{
    std::vector<std::string> ended;
    for (const auto& [message, run] : runs_) {
        // A clock set back ends nothing: the warning is seen as going on.
        if (now - run.lastNoted > kQuietPeriod) {
            ended.push_back(message);
        }
    }
    for (const std::string& message : ended) {
        const auto found = runs_.find(message);
        const Run& run = found->second;
        if (run.unwritten > 0) {
            appLog().log(run.where, spdlog::level::info, "{} (again {} times, ended after {} s)", message,
                run.unwritten, wholeSeconds(run.lastNoted - run.started));
        }
        runs_.erase(found);
    }
}

} // namespace qst
