#pragma once

#include <optional>
#include <string>

namespace qst {

// An error that describes itself to the user. Errors that implement it can be shown in an alert
// (QSTToolKit/Extensions/LocalizedAlertError.h): the description becomes the alert's title and
// the recovery suggestion its message. Every part is optional.
class LocalizedError {
public:
    virtual ~LocalizedError() = default;

    virtual std::optional<std::string> errorDescription() const { return std::nullopt; }
    virtual std::optional<std::string> failureReason() const { return std::nullopt; }
    virtual std::optional<std::string> recoverySuggestion() const { return std::nullopt; }
    virtual std::optional<std::string> helpAnchor() const { return std::nullopt; }

protected:
    LocalizedError() = default;
    LocalizedError(const LocalizedError&) = default;
    LocalizedError& operator=(const LocalizedError&) = default;
};

} // namespace qst
