#pragma once

#include "QSTShared/LocalizedError.h"

#include <QtGlobal>

#include <optional>
#include <stdexcept>
#include <string>

namespace qst {

// A request that could not be formed or whose transport failed (no connection, time-out,
// cancellation, TLS failure, an answer too large to read). No HTTP answer was read.
//
// what() says what happened on the wire, for the log. As a localized error it describes itself
// to the person by its code alone, in words of their own (errorDescription): a screen that shows
// the failure never shows a network library's message.
class URLError : public std::runtime_error, public LocalizedError {
public:
    enum class Code {
        badURL,
        timedOut,
        cancelled,
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        secureConnectionFailed,
        redirectRejected,
        dataLengthExceedsMaximum,
        unknown,
    };

    URLError(Code code, std::string description, int networkError = 0)
        : std::runtime_error(std::move(description)), code_(code), networkError_(networkError)
    {
    }

    // A request that failed before it was sent: the service never saw it.
    static URLError unsent(Code code, std::string description, int networkError = 0)
    {
        URLError error(code, std::move(description), networkError);
        error.sent_ = false;
        return error;
    }

    // A request without a usable address: never sent.
    static URLError badURL() { return unsent(Code::badURL, "bad URL"); }

    // An answer whose body is larger than `limit` bytes; its reading was stopped.
    static URLError tooLarge(qint64 limit)
    {
        return URLError(Code::dataLengthExceedsMaximum,
            "the answer is larger than " + std::to_string(limit / (1024 * 1024)) + " MB and was not read");
    }

    // What a person reads of each kind of failure.
    static constexpr const char* kNoAnswerText = "Quellstay’s service didn’t answer. Please try again.";
    static constexpr const char* kUnreachableText
        = "Quellstay can’t reach its service. Check your internet connection and try again.";
    static constexpr const char* kInsecureText
        = "Quellstay couldn’t connect securely to its service. Please try again later.";
    static constexpr const char* kUnreadableAnswerText
        = "Quellstay couldn’t read its service’s answer. Please try again later.";
    static constexpr const char* kCancelledText = "The request was cancelled.";
    static constexpr const char* kBadAddressText = "Quellstay’s service address isn’t valid.";

    static const char* textFor(Code code) noexcept
    {
        switch (code) {
        case Code::badURL:
            return kBadAddressText;
        case Code::cancelled:
            return kCancelledText;
        case Code::cannotFindHost:
        case Code::cannotConnectToHost:
            return kUnreachableText;
        case Code::secureConnectionFailed:
            return kInsecureText;
        case Code::redirectRejected:
        case Code::dataLengthExceedsMaximum:
            return kUnreadableAnswerText;
        case Code::timedOut:
        case Code::networkConnectionLost:
        case Code::unknown:
            break;
        }
        // Silence, a connection that dropped before the answer, or a failure below HTTP that has
        // no name: the service did not answer.
        return kNoAnswerText;
    }

    std::optional<std::string> errorDescription() const override { return std::string(textFor(code_)); }

    Code code() const noexcept { return code_; }
    // The Qt network error code behind a transport failure, 0 for badURL.
    int networkError() const noexcept { return networkError_; }
    // False only when the request is known never to have been sent; otherwise the service may have
    // handled it, answer or not.
    bool mayHaveBeenSent() const noexcept { return sent_; }

private:
    Code code_;
    int networkError_;
    bool sent_ = true;
};

} // namespace qst
