#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace qst {

// The service named another account for a session than the one it had to be (a session stored
// for this data folder that is not its kept account's). Nothing of the session was taken in.
class ForeignSessionError : public std::runtime_error {
public:
    explicit ForeignSessionError(std::string accountId)
        : std::runtime_error("the service names another account for the session than the one Quellstay keeps"),
          accountId_(std::move(accountId))
    {
    }

    // The account that the service named.
    const std::string& accountId() const noexcept { return accountId_; }

private:
    std::string accountId_;
};

} // namespace qst
