#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qst {

// Decides whether a trigger word or a safe word occurs as a whole word in observed text (a
// browser address, the focused field's value, the text gathered from a window).
//
// The comparison is tolerant of letter case, of look-alike characters that stand in for letters
// (3 for e, $ for s), of runs of blanks, hyphens and underscores between the parts of a phrase,
// and of long digit runs written with blanks or hyphens. Word boundaries are ASCII letters and
// digits only: an accented or non-Latin letter, an underscore or punctuation next to a word
// counts as a boundary.
//
// These functions give exactly the answers of the regular-expression form kept in
// WordComparerLiteral (ICU semantics throughout), without compiling an expression per word: the
// texts are scanned by hand and the words go through a WordMatcher. Texts are UTF-8; ill-formed
// sequences read as U+FFFD.
class WordComparer {
public:
    WordComparer() = delete;

    // The 20 characters that stand in for letters, applied after lowercasing; 2 and 6 stay digits.
    static const std::map<char32_t, char32_t>& lookAlikeCharacterMap();

    // Trims blanks and newlines, turns each digit run of seven or more digits (optionally one
    // blank or hyphen after each) into its bare digits, then lowercases character by character
    // (grapheme clusters) and replaces look-alikes. Absent, empty or blank text gives "".
    static std::string normalize(std::optional<std::string_view> text);
    // Whether normalize gives the text back unchanged, by a quick test that may say no to some
    // texts that are: ASCII without capitals, digits or look-alikes, and no blank at either end.
    static bool isOwnNormalization(std::string_view text);

    // Whether the word (raw; normalized here) occurs as a whole word in the text (normalized by
    // the caller), its parts separated by blanks, hyphens, underscores or plus signs. An absent
    // or empty text, and a word that normalizes to nothing, never match.
    static bool matches(std::optional<std::string_view> text, std::string_view word);

    // Whether the normalized word occurs anywhere in the raw text, ignoring case.
    static bool containsWord(std::optional<std::string_view> text, std::string_view word);
    // Whether the normalized word, taken whole (a blank in it is a literal blank), occurs in the raw
    // text between word boundaries, ignoring case.
    static bool containsWholeWord(std::optional<std::string_view> text, std::string_view word);
};

} // namespace qst
