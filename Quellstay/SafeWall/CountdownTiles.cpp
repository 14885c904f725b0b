#include "Quellstay/SafeWall/CountdownTiles.h"

#include <cmath>
#include <limits>

namespace qst {

CountdownTiles CountdownTiles::of(double secondsLeft)
{
    if (!(secondsLeft > 0)) {
        return {};
    }
    const double whole = std::ceil(secondsLeft);
    const std::int64_t total = whole >= static_cast<double>(std::numeric_limits<std::int64_t>::max())
        ? std::numeric_limits<std::int64_t>::max()
        : static_cast<std::int64_t>(whole);
    return { total / 3600, (total % 3600) / 60, total % 60 };
}

QString CountdownTiles::text(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace qst
