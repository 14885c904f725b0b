#pragma once

#include <chrono>

namespace qst {

// The waits between attempts at something that failed (a service out of reach, a keyring that
// can't be read, a report the service did not take): the first wait, then twice the last one
// after each further failure, never more than the longest. Counts nothing but the next wait; the
// caller schedules it. Not thread-safe.
class RetryBackoff {
public:
    static constexpr std::chrono::milliseconds kFirstDelay { 2'000 };
    static constexpr std::chrono::milliseconds kMaximumDelay { 60'000 };

    // `first` is raised to 1 ms and `maximum` to `first`.
    explicit RetryBackoff(
        std::chrono::milliseconds first = kFirstDelay, std::chrono::milliseconds maximum = kMaximumDelay);

    // The wait before the next attempt, as the next failure will use it.
    std::chrono::milliseconds nextDelay() const { return next_; }
    // A failure: gives the wait before the next attempt and lengthens the one after.
    std::chrono::milliseconds failed();
    // A success: the next failure waits the first delay again.
    void reset() { next_ = first_; }

private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds maximum_;
    std::chrono::milliseconds next_;
};

} // namespace qst
