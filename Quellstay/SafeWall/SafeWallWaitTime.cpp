#include "Quellstay/SafeWall/SafeWallWaitTime.h"

#include "QSTRepository/Protection/TriggerBlockModel.h"

#include <limits>

namespace qst {

std::optional<std::chrono::seconds> SafeWallWaitTime::length(std::optional<std::int64_t> minutes)
{
    // Counted in milliseconds on the way to a timer, so that bound is the one to keep.
    constexpr std::int64_t longest = std::numeric_limits<std::int64_t>::max() / (60 * 1000);
    if (!minutes || *minutes <= 0 || *minutes > longest) {
        return std::nullopt;
    }
    return std::chrono::minutes(*minutes);
}

QString SafeWallWaitTime::text(std::int64_t minutes)
{
    return QString::fromStdString(TriggerBlockModel::durationText(minutes));
}

std::optional<QString> SafeWallWaitTime::label(const std::optional<SafeWallConfig>& config)
{
    if (!config || !length(config->waitTime)) {
        return std::nullopt;
    }
    return text(*config->waitTime);
}

} // namespace qst
