#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qst {

// Endpoints of the Safe Wall configuration and the primary partner. The fixed entries are made on
// first read and kept; the primary-partner URL is made at each call from the current environment,
// with the partner id percent-encoded as one path segment (no value when it cannot stand as one).
struct SafeWallURLs {
    static std::string configs();
    static std::string partnerAlert();
    static std::optional<std::string> primaryPartner(std::string_view partnerId);
};

} // namespace qst
