#pragma once

#include "QSTToolKit/TKBanner/TKBannerData.h"

#include <exception>

namespace qst {

// The banner of a refresh of the protection data that did not come through: the service gave no
// answer, or answered with an error. Either way Quellstay goes on with what it holds and asks
// again by itself.
struct RefreshFailureBanner {
    static constexpr const char* kTitle = "Your protection settings weren’t refreshed";
    static constexpr const char* kNoAnswerText
        = "Quellstay’s service didn’t answer. Protection goes on with what Quellstay has, and Quellstay asks again "
          "by itself.";
    // Followed by the service's message.
    static constexpr const char* kErrorAnswerPrefix = "Quellstay’s service answered with an error: ";
    static constexpr const char* kErrorAnswerSuffix = ". Quellstay asks again by itself.";
    // The service refuses the session: asking again with it gets the same answer.
    static constexpr const char* kRefusedText
        = "Quellstay’s service refused your sign-in. Protection goes on with what Quellstay has; sign in again "
          "from the home tab.";

    // While the service refuses the session (`sessionRefused`, the session state's), that is what
    // the banner says, whatever the refresh met; otherwise a failure to reach the service (no
    // connection, a time-out) says that it did not answer, and any other answer that the service
    // sent gives its message.
    static TKBannerData forFailure(const std::exception& error, bool sessionRefused);
};

} // namespace qst
