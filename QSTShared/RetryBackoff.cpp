#include "QSTShared/RetryBackoff.h"

#include <algorithm>

namespace qst {

RetryBackoff::RetryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds maximum)
    : first_(std::max(first, std::chrono::milliseconds(1))), maximum_(std::max(maximum, first_)), next_(first_)
{
}

std::chrono::milliseconds RetryBackoff::failed()
{
    const std::chrono::milliseconds delay = next_;
    // Doubled only while that stays under the longest wait: no overflow however long it fails.
    next_ = next_ > maximum_ / 2 ? maximum_ : std::min(next_ * 2, maximum_);
    return delay;
}

} // namespace qst
