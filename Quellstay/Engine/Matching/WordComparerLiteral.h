#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qst {

// The word comparer in its plain regular-expression form: ICU's regular expressions on UTF-16,
// ICU's grapheme clusters, one expression compiled per word per call. It is the reference that
// WordComparer and WordMatcher are held to (tests and benchmarks compare the two); the
// application uses WordComparer.
//
// One departure from a naive reading: a word that normalizes to nothing never matches (its
// pattern would be the two boundary groups alone, which match almost any text).
class WordComparerLiteral {
public:
    WordComparerLiteral() = delete;

    static std::string normalize(std::optional<std::string_view> text);
    // The text is expected to be normalized already; the word is normalized here.
    static bool matches(std::optional<std::string_view> text, std::string_view word);
    // The index of the first word found in the text, which is normalized once for the whole list.
    static std::optional<std::size_t> firstMatch(std::string_view text, const std::vector<std::string>& words);

    static bool containsWord(std::optional<std::string_view> text, std::string_view word);
    static bool containsWholeWord(std::optional<std::string_view> text, std::string_view word);

    // The whole-word pattern of a normalized word: the boundary group, the escaped parts (split on
    // U+0020) joined by the phrase separator class, the boundary group. None when the word has no
    // parts.
    static std::optional<icu::UnicodeString> wholeWordPattern(const icu::UnicodeString& normalizedWord);
    // The literal with every ASCII punctuation character escaped, so that it matches as written.
    static icu::UnicodeString escapedPattern(const icu::UnicodeString& literal);
};

} // namespace qst
