// The character facts that the fast word comparison relies on, checked against ICU itself for
// every code point: if a newer ICU changed one of them, this says which.

#include "Quellstay/Engine/Matching/WordMatchCharacters.h"
#include "Quellstay/Engine/Matching/WordComparer.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qst {
namespace {

using Chars = WordMatchCharacters;

bool isCodePoint(UChar32 c)
{
    return c < 0xD800 || c > 0xDFFF;
}

std::string hex(UChar32 c)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Every code point for which the expression, matched against the prefix and that code point,
// disagrees with the predicate (at most a few, for the message).
std::string disagreements(const char16_t* pattern, uint32_t flags, const std::function<bool(char32_t)>& predicate,
    const char16_t* prefix = u"")
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), flags, error, status));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
    std::string found;
    int count = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (!isCodePoint(c)) {
            continue;
        }
        icu::UnicodeString text(prefix);
        text.append(c);
        matcher->reset(text);
        if (static_cast<bool>(matcher->matches(status)) != predicate(static_cast<char32_t>(c)) && count++ < 5) {
            found += hex(c) + " ";
        }
    }
    return found;
}

TEST(WordMatchCharacters, ClassesAreThoseOfIcuRegularExpressions)
{
    EXPECT_EQ(disagreements(u"\\d", 0, &Chars::isDecimalDigit), "");
    EXPECT_EQ(disagreements(u"\\s", 0, &Chars::isWhiteSpace), "");
    EXPECT_EQ(disagreements(u"[\\p{Z}\\u0009-\\u000D\\u0085]", 0, &Chars::isWhiteSpace), "");
    EXPECT_EQ(disagreements(
                  u"[^a-zA-Z0-9]", UREGEX_CASE_INSENSITIVE, [](char32_t c) { return !Chars::isCaselessAsciiAlnum(c); }),
        "");
    EXPECT_EQ(disagreements(u"[\\s\\-_+]", UREGEX_CASE_INSENSITIVE, &Chars::isPhraseSeparator), "");
    // \b between "!" and a character is there when the character is a word character; combining
    // and format characters are looked through, never a boundary.
    EXPECT_EQ(disagreements(
                  u"!\\b[\\s\\S]", 0,
                  [](char32_t c) { return !Chars::isBoundaryTransparent(c) && Chars::isWordCharacter(c); }, u"!"),
        "");
}

TEST(WordMatchCharacters, CaseMappingsAreThoseOfIcu)
{
    int wrong = 0;
    for (UChar32 c = 0; c <= 0x10FFFF && wrong < 5; ++c) {
        if (!isCodePoint(c)) {
            continue;
        }
        const auto cp = static_cast<char32_t>(c);
        std::string expected;
        std::string actual;

        icu::UnicodeString(c).toLower(icu::Locale::getRoot()).toUTF8String(expected);
        Chars::appendLowercase(actual, cp);
        wrong += actual != expected;
        EXPECT_EQ(actual, expected) << "lowercase of " << hex(c);

        expected.clear();
        actual.clear();
        icu::UnicodeString(c).foldCase().toUTF8String(expected);
        Chars::appendFolded(actual, cp);
        wrong += actual != expected;
        EXPECT_EQ(actual, expected) << "folding of " << hex(c);

        // The characters that fold to ASCII letters and digits only.
        const bool asciiAlnum = !expected.empty()
            && expected.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos;
        wrong += Chars::asciiFolding(cp) != (asciiAlnum ? expected : std::string());
        EXPECT_EQ(Chars::asciiFolding(cp), asciiAlnum ? expected : std::string()) << hex(c);

        // Matching one character case-insensitively uses its simple folding, the anchors of the
        // matcher its full folding: they agree whenever the simple folding stands for itself.
        const UChar32 simple = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        const icu::UnicodeString simpleFolded = icu::UnicodeString(simple).foldCase();
        if (simpleFolded == icu::UnicodeString(simple)) {
            wrong += icu::UnicodeString(c).foldCase() != simpleFolded;
            EXPECT_EQ(icu::UnicodeString(c).foldCase(), simpleFolded) << hex(c);
        }
    }
}

TEST(WordMatchCharacters, LookAlikesAreStandaloneCharactersThatNothingElseLowercasesTo)
{
    const auto& map = WordComparer::lookAlikeCharacterMap();
    for (const auto& [from, to] : map) {
        const auto c = static_cast<UChar32>(from);
        EXPECT_EQ(u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK), U_GCB_OTHER) << hex(c);
        EXPECT_FALSE(u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC)) << hex(c);
        EXPECT_EQ(u_tolower(c), c) << hex(c);
    }
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (isCodePoint(c) && u_tolower(c) != c) {
            EXPECT_EQ(map.count(static_cast<char32_t>(u_tolower(c))), 0U) << hex(c);
        }
    }
}

TEST(WordMatchCharacters, Utf8IsCheckedAndRepairedAsIcuReadsIt)
{
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        { "plain", true }, { "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true }, { "\xC3", false }, // cut short
        { "\xC0\xAF", false }, // overlong
        { "\xED\xA0\x80", false }, // a surrogate
        { "\xF4\x90\x80\x80", false }, // above U+10FFFF
        { "\xFF", false }, { "abcdefgh\x80", false }, // after a block of eight ASCII bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Chars::isValidUtf8(c.bytes), c.valid) << c.bytes;
        const std::string repaired = Chars::repairedUtf8(c.bytes);
        EXPECT_TRUE(Chars::isValidUtf8(repaired));
        if (c.valid) {
            EXPECT_EQ(repaired, c.bytes);
        }
    }
}

} // namespace
} // namespace qst
