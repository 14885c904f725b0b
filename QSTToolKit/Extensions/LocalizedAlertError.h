#pragma once

#include "QSTShared/LocalizedError.h"

#include <exception>
#include <optional>
#include <string>

namespace qst {

// An error wrapped for an alert: its description is the alert's title, its recovery suggestion
// the alert's message. View models wrap every error they catch and publish the result; an error
// that does not describe itself (no LocalizedError) gives no wrapper, so no alert is shown.
class LocalizedAlertError final : public LocalizedError {
public:
    // The wrapper of `error`; none when `error` is empty or not a LocalizedError.
    static std::optional<LocalizedAlertError> from(std::exception_ptr error);

    const std::exception_ptr& underlyingError() const { return underlying_; }

    // The underlying error's description, else its general description; never absent.
    std::optional<std::string> errorDescription() const override { return description_; }
    // The underlying error's recovery suggestion, possibly absent.
    std::optional<std::string> recoverySuggestion() const override { return recoverySuggestion_; }

    // The underlying error's general description: what() of an exception, else a fixed sentence.
    const std::string& localizedDescription() const { return localizedDescription_; }

private:
    LocalizedAlertError() = default;

    std::exception_ptr underlying_;
    std::string description_;
    std::optional<std::string> recoverySuggestion_;
    std::string localizedDescription_;
};

} // namespace qst
