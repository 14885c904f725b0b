#pragma once

#include "QSTRepository/Protection/SafeWallConfig.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace qst {

// A Safe Wall wait time (whole minutes, as the service keeps it) as the screens name it and as
// the countdown counts it.
struct SafeWallWaitTime {
    // The length of a wait of `minutes`; none when no usable wait is known (absent, not positive,
    // or too long to count in seconds).
    static std::optional<std::chrono::seconds> length(std::optional<std::int64_t> minutes);
    // The wait named as it is: "45 minutes", "1 hour", "12 hours".
    static QString text(std::int64_t minutes);
    // The configuration's wait named; none without a configuration or a usable wait.
    static std::optional<QString> label(const std::optional<SafeWallConfig>& config);
};

} // namespace qst
