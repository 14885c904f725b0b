#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qst {

// What the rule wizard accepts as a website or a keyword before it becomes a rule.
struct RuleEntryValidation {
    // The longest keyword, in characters.
    static constexpr std::size_t maxKeywordLength = 100;

    static constexpr std::string_view invalidWebsiteMessage
        = "Please enter a website address such as example.com, without spaces or quotes.";
    static constexpr std::string_view invalidKeywordMessage = "Please enter a keyword of 1 to 100 characters.";

    // The website as a rule holds it: without surrounding blanks, without a scheme ("https://"),
    // in lower case, a host name of labels of letters, digits and hyphens, optionally followed by
    // a path. Absent when the text is blank, holds blanks, quotes, angle brackets, backslashes or
    // control characters, or its host is not a host name.
    static std::optional<std::string> website(std::string_view text);

    // The keyword without surrounding blanks; absent when that is empty, longer than
    // maxKeywordLength characters, or holds control characters.
    static std::optional<std::string> keyword(std::string_view text);
};

} // namespace qst
