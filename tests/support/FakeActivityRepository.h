#pragma once

// An activity repository scripted by the test. It records every call in the order it was
// started, with its arguments, and how many calls were under way at once. A slow repository
// holds each call until the test releases it; calls listed as failing end with a service error.
//
// Header-only, so that test programs that link QSTRepository can use it while QSTTestSupport does
// not depend on QSTRepository.

#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"
#include "QSTNetwork/UserUnauthorizedNotifier.h"
#include "QSTRepository/Protection/ActivityRepositoryProtocol.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qst::test {

class FakeActivityRepository : public ActivityRepositoryProtocol {
public:
    struct Call {
        // "sendOpenAppsStatistic", "sendOpenAppTooManyTimesStatistic", "sendInAppsTooLongStatistic",
        // "sendBadWordsStatistic" or "sendServiceStatusEvent".
        std::string operation;
        std::string resourceId;
        // The count or the interval.
        std::int64_t number = 0;
        std::string application;
        std::string address;
        std::string description;
        bool custom = false;

        bool operator==(const Call&) const = default;
    };

    // Script: calls wait for release() while slow; the calls with these indexes (0-based, in
    // start order) fail with a 503, or with the status that `failingStatus` gives them (0: the
    // connection is refused).
    bool slow = false;
    std::set<std::size_t> failingCalls;
    std::map<std::size_t, int> failingStatus;
    // The session that a 401 refuses, announced as the network client announces it (0: none).
    std::uint64_t session = 0;

    // Record.
    std::vector<Call> calls;
    // The date that each statistic was given, in the order of `calls`.
    std::vector<std::optional<std::int64_t>> dates;
    // The indexes of the calls in the order they ended.
    std::vector<std::size_t> finished;
    int inFlight = 0;
    int maxInFlight = 0;

    // The number of calls waiting for release().
    std::size_t waiting() const { return held_.size(); }

    // Lets the oldest waiting call end; false when none waits.
    bool releaseNext()
    {
        if (held_.empty()) {
            return false;
        }
        const std::coroutine_handle<> handle = held_.front();
        held_.pop_front();
        handle.resume();
        return true;
    }

    QCoro::Task<void> sendServiceStatusEvent(EventModel) override
    {
        const std::size_t index = begin(Call { "sendServiceStatusEvent" });
        co_await end(index);
    }

    QCoro::Task<void> sendOpenAppsStatistic(std::string resourceId, std::optional<std::int64_t> date) override
    {
        const std::size_t index = begin(Call { "sendOpenAppsStatistic", std::move(resourceId) }, date);
        co_await end(index);
    }

    QCoro::Task<void> sendOpenAppTooManyTimesStatistic(
        std::string resourceId, std::int64_t count, std::optional<std::int64_t> date) override
    {
        const std::size_t index
            = begin(Call { "sendOpenAppTooManyTimesStatistic", std::move(resourceId), count }, date);
        co_await end(index);
    }

    QCoro::Task<void> sendInAppsTooLongStatistic(
        std::string resourceId, std::int64_t intervalMs, std::optional<std::int64_t> date) override
    {
        const std::size_t index = begin(Call { "sendInAppsTooLongStatistic", std::move(resourceId), intervalMs }, date);
        co_await end(index);
    }

    QCoro::Task<void> sendBadWordsStatistic(std::string resourceId, std::string application, std::string address,
        std::string description, bool custom, std::optional<std::int64_t> date) override
    {
        const std::size_t index
            = begin(Call { "sendBadWordsStatistic", std::move(resourceId), 0, std::move(application),
                        std::move(address), std::move(description), custom },
                date);
        co_await end(index);
    }

private:
    // Suspends the call until release() while slow.
    struct Hold {
        FakeActivityRepository& repository;
        bool await_ready() const noexcept { return !repository.slow; }
        void await_suspend(std::coroutine_handle<> handle) { repository.held_.push_back(handle); }
        void await_resume() const noexcept { }
    };

    std::size_t begin(Call call, std::optional<std::int64_t> date = std::nullopt)
    {
        calls.push_back(std::move(call));
        dates.push_back(date);
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        return calls.size() - 1;
    }

    QCoro::Task<void> end(std::size_t index)
    {
        co_await Hold { *this };
        --inFlight;
        finished.push_back(index);
        const auto status = failingStatus.find(index);
        if (status != failingStatus.end() && status->second == 0) {
            throw URLError(URLError::Code::cannotConnectToHost, "Connection refused");
        }
        if (status != failingStatus.end()) {
            if (status->second == 401 && session != 0) {
                UserUnauthorizedNotifier::instance().post(session);
            }
            // As the network client says it: a 401 refuses the session.
            throw SessionError::serverError(
                "Oops something happened(status code: " + std::to_string(status->second) + ")", status->second,
                status->second == 401);
        }
        if (failingCalls.count(index) != 0) {
            throw SessionError::serverError("Oops something happened(status code: 503)", 503);
        }
    }

    std::deque<std::coroutine_handle<>> held_;
};

} // namespace qst::test
