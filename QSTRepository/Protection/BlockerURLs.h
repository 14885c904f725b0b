#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qst {

// Endpoints of the protection configuration and the word lists. The fixed entries are made on
// first read and kept; the others are made at each call from the current environment, their
// parameter percent-encoded as one path segment (no value when it cannot stand as one).
struct BlockerURLs {
    static std::string configsURL();
    static std::string triggerWordsURL();
    static std::string safeWordsURL();
    static std::string customWordsURL();

    static std::optional<std::string> deactivateURL(std::string_view segment);
    static std::optional<std::string> defaultTriggerURL(std::string_view id);
    static std::optional<std::string> defaultURL(std::string_view segment);
};

} // namespace qst
