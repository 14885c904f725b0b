#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace qst {

// What a suggestion of the rule wizard is: an application, a website or a keyword, each with the
// name of the picture its row shows.
struct SuggestionTypeEnum {
    enum class Case { app, website, keyword };

    static SuggestionTypeEnum app(std::string image) { return { Case::app, std::move(image) }; }
    static SuggestionTypeEnum website(std::string image) { return { Case::website, std::move(image) }; }
    static SuggestionTypeEnum keyword(std::string image) { return { Case::keyword, std::move(image) }; }

    Case kind = Case::app;
    std::string image;

    bool operator==(const SuggestionTypeEnum&) const = default;
};

} // namespace qst

// The case's position, then the picture name.
template <> struct std::hash<qst::SuggestionTypeEnum> {
    std::size_t operator()(const qst::SuggestionTypeEnum& value) const noexcept;
};
