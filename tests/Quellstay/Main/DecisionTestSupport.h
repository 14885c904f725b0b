#pragma once

// What the tests of the main window's decisions share: restrict requests made in one line and a
// source of them that the test scripts (what it returns, whether it fails, how often it ran).

#include "QSTRepository/Account/RestrictRequest.h"
#include "Quellstay/Main/RestrictRequestSource.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qst::test {

inline RestrictRequest request(std::string id, RestrictRequestMethod method, std::optional<RestrictMeStatus> status)
{
    RestrictRequest made;
    made.requestId = std::move(id);
    made.method = method;
    made.status = status;
    return made;
}

struct ScriptedRequests {
    std::vector<RestrictRequest> served;
    bool fails = false;
    int fetches = 0;

    RestrictRequestSource source()
    {
        return [this]() -> QCoro::Task<std::vector<RestrictRequest>> {
            ++fetches;
            if (fails) {
                throw std::runtime_error("The service can't be reached");
            }
            // A copy first: g++ 12 moves a member named in co_return.
            std::vector<RestrictRequest> answer = served;
            co_return answer;
        };
    }
};

} // namespace qst::test
