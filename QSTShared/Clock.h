#pragma once

#include <chrono>

namespace qst {

// The source of the current time. Code that depends on time takes a Clock so that tests can
// move time by hand instead of sleeping.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;

    // The process-wide wall clock.
    static Clock& system();
};

} // namespace qst
