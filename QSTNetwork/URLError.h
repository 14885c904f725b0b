#pragma once

#include <QtGlobal>

#include <stdexcept>
#include <string>

namespace qst {

// A request that could not be formed or whose transport failed (no connection, time-out,
// cancellation, TLS failure, an answer too large to read). No HTTP answer was read.
class URLError : public std::runtime_error {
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

    static URLError badURL() { return URLError(Code::badURL, "bad URL"); }

    // An answer whose body is larger than `limit` bytes; its reading was stopped.
    static URLError tooLarge(qint64 limit)
    {
        return URLError(Code::dataLengthExceedsMaximum,
            "the answer is larger than " + std::to_string(limit / (1024 * 1024)) + " MB and was not read");
    }

    Code code() const noexcept { return code_; }
    // The Qt network error code behind a transport failure, 0 for badURL.
    int networkError() const noexcept { return networkError_; }

private:
    Code code_;
    int networkError_;
};

} // namespace qst
