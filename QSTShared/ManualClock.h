#pragma once

#include "QSTShared/Clock.h"

namespace qst {

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint {}) : now_(start) { }

    TimePoint now() const override { return now_; }
    void set(TimePoint value) { now_ = value; }
    template <typename Rep, typename Period> void advance(std::chrono::duration<Rep, Period> by)
    {
        now_ += std::chrono::duration_cast<TimePoint::duration>(by);
    }

private:
    TimePoint now_;
};

} // namespace qst
