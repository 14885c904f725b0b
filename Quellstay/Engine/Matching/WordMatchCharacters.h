#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qst {

// What the word comparer needs to know of single characters, as ICU's regular expressions see
// them: the classes behind \d, \s and \b, the ASCII boundary class of the whole-word pattern
// (closed over case, as the case-insensitive option closes it), case folding and lowercasing.
// Texts are UTF-8; the decoding functions expect well-formed UTF-8 (see repairedUtf8).
class WordMatchCharacters {
public:
    // Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    static bool isValidUtf8(std::string_view text);
    // The text as ICU reads UTF-8: each ill-formed sequence becomes U+FFFD.
    static std::string repairedUtf8(std::string_view text);

    // The code point at pos; pos moves past it.
    static char32_t decode(std::string_view text, std::size_t& pos);
    // The code point that ends at pos; pos moves to its start. pos must be above 0.
    static char32_t decodeBefore(std::string_view text, std::size_t& pos);
    static void append(std::string& out, char32_t c);

    // \s: the White_Space property (also the set that trimming removes).
    static bool isWhiteSpace(char32_t c);
    // \d: decimal digits of any script.
    static bool isDecimalDigit(char32_t c);
    // A character that \b counts as part of a word.
    static bool isWordCharacter(char32_t c);
    // A combining or format character, which \b looks through.
    static bool isBoundaryTransparent(char32_t c);
    // [a-zA-Z0-9] matched without regard to case: the ASCII letters and digits, LONG S and
    // KELVIN SIGN. Everything else satisfies the boundary groups of the whole-word pattern.
    static bool isCaselessAsciiAlnum(char32_t c);
    // [\s\-_+]: what may stand between the parts of a phrase.
    static bool isPhraseSeparator(char32_t c);

    // The characters whose full case folding consists of ASCII letters and digits only: the ASCII
    // letters and digits themselves, LONG S, KELVIN SIGN, the sharp s forms and the Latin
    // ligatures ff, fi, fl, ffi, ffl, st. The folded text, or empty for every other character.
    static std::string_view asciiFolding(char32_t c);

    // Whether full case folding leaves the text as it is (no capitals, nothing else that folds).
    static bool isOwnFolding(std::string_view text);
    // The full case folding of one character, appended as UTF-8.
    static void appendFolded(std::string& out, char32_t c);
    // The lowercase form of one character on its own (root locale), appended as UTF-8.
    static void appendLowercase(std::string& out, char32_t c);

    // Grapheme cluster breaks around a character: whether the character before keeps the next
    // one in its cluster (Prepend), and whether a character joins the cluster before it
    // (Extend, ZWJ, SpacingMark). Between other characters a cluster always ends.
    static bool isGraphemePrepend(char32_t c);
    static bool extendsGraphemeBefore(char32_t c);
};

} // namespace qst
