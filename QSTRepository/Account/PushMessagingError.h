#pragma once

#include <stdexcept>
#include <string>

namespace qst {

// A registration token that the push-messaging client could not give: no push service on this
// platform, or the service refused or failed. Its description says which.
class PushMessagingError : public std::runtime_error {
public:
    explicit PushMessagingError(const std::string& description) : std::runtime_error(description) { }
};

} // namespace qst
