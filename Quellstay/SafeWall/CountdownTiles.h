#pragma once

#include <QString>

#include <cstdint>

namespace qst {

// The three tiles of the countdown page for a number of seconds left. A part of a second left
// shows as a whole one, so that the tiles read 00:00:00 only once the wait has passed; a negative
// count shows as none left.
struct CountdownTiles {
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;

    static CountdownTiles of(double secondsLeft);
    // A tile's value with at least two digits ("05", "59", "100").
    static QString text(std::int64_t value);

    bool operator==(const CountdownTiles&) const = default;
};

} // namespace qst
