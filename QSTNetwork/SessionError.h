#pragma once

#include "QSTShared/LocalizedError.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace qst {

// The error of failed service calls, and of messages meant for the user (validation).
// Its description is its message, unchanged; as a localized error it gives its message as the
// description and nothing else. A failed service call also says which status the service answered
// with, so that a caller can tell a refusal (4xx) from a failure of the service (5xx).
class SessionError : public std::runtime_error, public LocalizedError {
public:
    enum class Kind { serverError, genericError };

    // `unauthorized`: the service refused the request for want of a valid session (401).
    static SessionError serverError(
        std::string message, std::optional<int> statusCode = std::nullopt, bool unauthorized = false)
    {
        return { Kind::serverError, std::move(message), statusCode, unauthorized };
    }
    // A request that was never sent because its session did not go on (refused, replaced or
    // cleared before the service named its account): a refusal (401) that the service never saw.
    static SessionError notSent(std::string message)
    {
        SessionError error(Kind::serverError, std::move(message), 401, true);
        error.sent_ = false;
        return error;
    }
    static SessionError genericError(std::string message) { return { Kind::genericError, std::move(message) }; }

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    // The status of the service's answer: the HTTP status, or, when that is 2xx and the error body
    // names a status of its own, that one. None for an error that no answer brought.
    std::optional<int> statusCode() const noexcept { return statusCode_; }
    // Whether the service refused the call for want of a valid session, as the network client
    // decides it (and announces it with the "userUnauthorized" notification).
    bool isUnauthorized() const noexcept { return unauthorized_; }
    // False only for a call known never to have been sent (notSent).
    bool mayHaveBeenSent() const noexcept { return sent_; }

    std::optional<std::string> errorDescription() const override { return message_; }

private:
    SessionError(
        Kind kind, std::string message, std::optional<int> statusCode = std::nullopt, bool unauthorized = false)
        : std::runtime_error(message),
          kind_(kind),
          message_(std::move(message)),
          statusCode_(statusCode),
          unauthorized_(unauthorized)
    {
    }

    Kind kind_;
    std::string message_;
    std::optional<int> statusCode_;
    bool unauthorized_ = false;
    bool sent_ = true;
};

} // namespace qst
