#pragma once

#include "QSTShared/LocalizedError.h"

#include <stdexcept>
#include <string>

namespace qst {

// The error of failed service calls, and of messages meant for the user (validation).
// Its description is its message, unchanged; as a localized error it gives its message as the
// description and nothing else.
class SessionError : public std::runtime_error, public LocalizedError {
public:
    enum class Kind { serverError, genericError };

    static SessionError serverError(std::string message) { return { Kind::serverError, std::move(message) }; }
    static SessionError genericError(std::string message) { return { Kind::genericError, std::move(message) }; }

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }

    std::optional<std::string> errorDescription() const override { return message_; }

private:
    SessionError(Kind kind, std::string message)
        : std::runtime_error(message), kind_(kind), message_(std::move(message))
    {
    }

    Kind kind_;
    std::string message_;
};

} // namespace qst
