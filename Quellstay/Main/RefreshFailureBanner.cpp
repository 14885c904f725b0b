#include "Quellstay/Main/RefreshFailureBanner.h"

#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"

#include <string>

namespace qst {

TKBannerData RefreshFailureBanner::forFailure(const std::exception& error, bool sessionRefused)
{
    if (sessionRefused) {
        return TKBannerData { std::string(kTitle), kRefusedText, BannerType::error };
    }
    const auto* urlError = dynamic_cast<const URLError*>(&error);
    if (urlError && urlError->code() != URLError::Code::badURL) {
        return TKBannerData { std::string(kTitle), kNoAnswerText, BannerType::error };
    }
    // The service's own words where it sent some; never a library's message.
    const auto* sessionError = dynamic_cast<const SessionError*>(&error);
    const std::string message = sessionError ? sessionError->message() : std::string("its answer could not be read");
    return TKBannerData { std::string(kTitle), kErrorAnswerPrefix + message + kErrorAnswerSuffix, BannerType::error };
}

} // namespace qst
