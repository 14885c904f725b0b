// The prepared matcher and the fast normalization against the regular-expression form, on
// generated words and texts built to reach the corners: separators of every kind, look-alikes,
// digit runs, accents and combining marks, case-folding oddities (sharp s, long s, ligatures),
// phrases, blanks-only words, regular-expression metacharacters, ill-formed UTF-8.

#include "Quellstay/Engine/Matching/WordComparer.h"
#include "Quellstay/Engine/Matching/WordComparerLiteral.h"
#include "Quellstay/Engine/Matching/WordMatcher.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qst {
namespace {

// Pieces of words: plain letters, look-alike spellings, digits, accents, case-folding oddities,
// punctuation that regular expressions treat specially, other scripts.
const std::vector<std::string_view> wordPieces {
    "bad",
    "word",
    "sex",
    "x",
    "a",
    "s",
    "ss",
    "k",
    "fi",
    "st",
    "strasse",
    "mass",
    "porn",
    "hub",
    "rated",
    "b4d",
    "S3X",
    "$ex",
    "W0RD",
    "p0rn",
    "BAD",
    "Bad",
    "2",
    "6",
    "26",
    "1234567",
    "555-123-4567",
    "caf\u00E9",
    "CAF\u00C9",
    "e\u0301",
    "\u00DF",
    "\u1E9E",
    "\u017F",
    "\u212A",
    "\uFB01",
    "\uFB00",
    "\u0130",
    "\u1E9A",
    "\u03A3",
    "\u03C2",
    "\u0441\u0435\u043A\u0441",
    "\u8272",
    ".",
    "*",
    "?",
    "+",
    "(",
    ")",
    "[",
    "]",
    "{",
    "}",
    "^",
    "|",
    "\\",
    "/",
    "-",
    "_",
    "'",
    "x-rated",
    "a.b",
    "c++",
    "\\E",
    "\\Q",
    "$1",
    "\t",
    "5\u0301",
    "\u01F0",
    "j\u030C",
    "\u0390",
    "\x01",
};

// Pieces of texts besides the words themselves.
const std::vector<std::string_view> textPieces {
    " ",
    "  ",
    "-",
    "_",
    "+",
    "\t",
    "\n",
    "\r\n",
    "\u00A0",
    "\u2003",
    ".",
    ",",
    "!",
    "?",
    "$",
    "5",
    "3",
    "0",
    "1",
    "@",
    "|",
    "*",
    "(",
    ")",
    "\u20AC",
    "\u00A3",
    "\u00A7",
    "7",
    "8",
    "9",
    "4",
    "2",
    "6",
    "123",
    "4567",
    " 555 ",
    "-123-",
    "12 34 56",
    "1234567",
    "\u0661\u0662\u0663\u0664\u0665\u0666\u0667",
    "\uFF11\uFF12",
    "\u00E9",
    "e",
    "\u0301",
    "\u0600",
    "\u0903",
    "\u200D",
    "\u200B",
    "\uFE0F",
    "\U0001F3FB",
    "\u00DF",
    "\u1E9E",
    "\u017F",
    "\u212A",
    "\uFB01",
    "\uFB00",
    "\u0130",
    "\u1E9A",
    "\u0149",
    "\u01F0",
    "\u03A3",
    "\u03C3",
    "\u03C2",
    "Z",
    "z",
    "ly",
    "a",
    "http://",
    "www.",
    ".com/",
    "?q=",
    "%20",
    "\u0441",
    "\u8272",
    "\xFF",
    "\xC3",
    "\xED\xA0\x80",
    "[",
    "\\",
    "^",
    "'",
    "\"",
    "_x_",
    "K",
    "j\u030C",
    "\u03B9\u0308\u0301",
    // Long ASCII stretches, phone numbers, look-alikes next to prepended and extending characters.
    "lorem ipsum dolor sit amet ",
    "consectetur adipiscing elit",
    "+49 171 2345678",
    "(089) 1234 5678",
    "0049-30-901820",
    "9 8 7 6 5 4 3 2",
    "99999999",
    "tel 0171 9876543 ",
    "\u06005",
    "\u0600$",
    "$\u0301",
    "7\u200D",
    "!\uFE0F",
    "aaaaaaaaaaaaaaa7",
    "\u0600(",
    "8\u0903",
};

class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) { }

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool oneIn(std::size_t n) { return below(n) == 0; }
    template <typename T> const T& pick(const std::vector<T>& from) { return from[below(from.size())]; }

    std::string word()
    {
        if (oneIn(25)) {
            return std::string(pick(std::vector<std::string> { "", " ", "   ", "\t", "\u00A0", " \u2003 " }));
        }
        std::string made;
        const std::size_t parts = 1 + (oneIn(3) ? below(3) : 0);
        for (std::size_t p = 0; p < parts; ++p) {
            if (p > 0) {
                made += oneIn(4) ? "  " : " ";
            }
            const std::size_t pieces = 1 + (oneIn(4) ? below(2) : 0);
            for (std::size_t k = 0; k < pieces; ++k) {
                made += pick(wordPieces);
            }
        }
        if (oneIn(10)) {
            made = " " + made + "\n";
        }
        return made;
    }

    // A text with some of the words in it, spelled as they are or with their blanks turned into
    // other separators (or something else), among other pieces.
    std::string text(const std::vector<std::string>& words)
    {
        std::string made;
        // Mostly short, sometimes long enough for the eight- and sixteen-byte steps of the scanners.
        const std::size_t pieces = oneIn(4) ? below(60) : below(14);
        for (std::size_t k = 0; k < pieces; ++k) {
            if (!words.empty() && oneIn(3)) {
                std::string word = pick(words);
                if (oneIn(2)) {
                    std::string respaced;
                    for (const char ch : word) {
                        if (ch == ' ') {
                            // Mostly separators, sometimes a near miss.
                            respaced += oneIn(3) ? std::string(pick(textPieces))
                                                 : pick(std::vector<std::string> {
                                                     "-", "_", "+", "  ", "\t", "\u00A0", "\u2003", "- _" });
                        } else {
                            respaced += ch;
                        }
                    }
                    word = respaced;
                }
                made += word;
            } else {
                made += pick(textPieces);
            }
        }
        return made;
    }

private:
    std::mt19937 random_;
};

std::string shown(const std::vector<std::string>& words)
{
    std::ostringstream out;
    for (const std::string& word : words) {
        out << "[" << word << "] ";
    }
    return out.str();
}

TEST(WordMatcherDifferential, NormalizationEqualsTheLiteralForm)
{
    Generator generate(7);
    for (int trial = 0; trial < 4000; ++trial) {
        const std::string text = trial % 2 ? generate.text({}) : generate.word();
        ASSERT_EQ(WordComparer::normalize(text), WordComparerLiteral::normalize(text)) << "[" << text << "]";
    }
}

TEST(WordMatcherDifferential, FirstMatchEqualsTheLiteralForm)
{
    Generator generate(11);
    int matched = 0;
    for (int trial = 0; trial < 2500; ++trial) {
        std::vector<std::string> words(1 + generate.below(8));
        for (std::string& word : words) {
            word = generate.word();
        }
        const std::string text = generate.text(words);
        const auto expected = WordComparerLiteral::firstMatch(text, words);
        const std::string normalized = WordComparer::normalize(text);
        // Every other trial with an automaton too small for any word, so that the words that are
        // not letters and digits are searched for one by one.
        const WordMatcher matcher = trial % 2 ? WordMatcher(words) : WordMatcher(words, 1);
        ASSERT_EQ(matcher.firstMatch(normalized), expected)
            << "text [" << text << "] normalized [" << normalized << "] words " << shown(words);
        matched += expected.has_value();
    }
    // The generator must reach matches as well as misses.
    EXPECT_GT(matched, 600);
    EXPECT_LT(matched, 2000);
}

TEST(WordMatcherDifferential, MatchesEqualsTheLiteralFormOnTextsThatAreNotNormalized)
{
    Generator generate(13);
    for (int trial = 0; trial < 1500; ++trial) {
        const std::string word = generate.word();
        const std::string text = generate.text({ word });
        ASSERT_EQ(WordComparer::matches(text, word), WordComparerLiteral::matches(text, word))
            << "text [" << text << "] word [" << word << "]";
    }
}

// Lists far longer than the ones above, whose words share their first parts: keys that file a
// one-part word, several phrases and several anchored words at once, among enough other keys for
// the key table to grow several times while the list is prepared.
TEST(WordMatcherDifferential, LongListsWithSharedFirstPartsEqualTheLiteralForm)
{
    Generator generate(17);
    std::vector<std::string> firsts { "bad", "word", "sex", "x", "ss", "st", "fi", "k", "porn", "b4d", "26" };
    const std::size_t sharedFirsts = firsts.size();
    for (int i = 0; i < 200; ++i) {
        firsts.push_back("w" + std::to_string(i));
    }
    const std::vector<std::string> rests { "word", "hub", "a", "ss", "x y", "bad word", "w7", "\u00DF", "st rated" };
    const std::vector<std::string> punctuation { "-rated", ".com", "'s", "-caf\u00E9", "\u00E9", "!" };
    std::vector<std::string> words(600);
    for (std::string& word : words) {
        const std::string& first = generate.oneIn(2) ? firsts[generate.below(sharedFirsts)] : generate.pick(firsts);
        switch (generate.below(4)) {
        case 0: // a one-part word, or a phrase under a shared key
            word = generate.oneIn(4) ? "BAD " : "";
            word += first;
            break;
        case 1: // a phrase
            word = first;
            word += ' ';
            word += generate.pick(rests);
            break;
        case 2: // anchored on its first part, or searched for by its piece beyond ASCII
            word = first;
            word += generate.pick(punctuation);
            break;
        default: // anchored after punctuation
            word = generate.oneIn(2) ? "#" : "$";
            word += first;
            break;
        }
    }
    // Texts of the list's words (their blanks sometimes turned into other separators) among their
    // first parts and rests alone, so that a key's earlier phrases are tried and fail.
    const auto text = [&] {
        std::vector<std::string> pieces;
        for (std::size_t k = generate.below(10); k > 0; --k) {
            switch (generate.below(4)) {
            case 0:
                pieces.push_back(generate.text({ generate.pick(words) }));
                break;
            case 1:
                pieces.push_back(generate.pick(firsts));
                break;
            case 2:
                pieces.push_back(generate.pick(rests));
                break;
            default:
                pieces.push_back(std::string(generate.pick(textPieces)));
                break;
            }
        }
        std::string made;
        for (const std::string& piece : pieces) {
            made += piece;
            made += generate.oneIn(3) ? "-" : " ";
        }
        return made;
    };
    const WordMatcher matcher(words);
    const WordMatcher oneByOne(words, 1);
    ASSERT_EQ(matcher.size(), words.size());
    int matched = 0;
    int afterTheFirstHundred = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const std::string made = text();
        const auto expected = WordComparerLiteral::firstMatch(made, words);
        const std::string normalized = WordComparer::normalize(made);
        ASSERT_EQ(matcher.firstMatch(normalized), expected) << "text [" << made << "] words " << shown(words);
        ASSERT_EQ(oneByOne.firstMatch(normalized), expected) << "text [" << made << "] words " << shown(words);
        matched += expected.has_value();
        afterTheFirstHundred += expected.value_or(0) >= 100;
    }
    // Matches, misses, and matches far down the list.
    EXPECT_GT(matched, 50);
    EXPECT_LT(matched, 190);
    EXPECT_GT(afterTheFirstHundred, 10);
}

// The matcher reads the text in blocks of 64 bytes: words that straddle a block's edge, end the
// text, or sit next to capitals and characters beyond ASCII across an edge.
TEST(WordMatcherDifferential, WordsAcrossBlockEdgesEqualTheLiteralForm)
{
    const std::vector<std::string> words { "straddle", "edge word", "ma\u00DFe", "caf\u00E9", "x-rated", "ab" };
    const std::vector<std::string> inserts { "straddle", "Straddle", "STRADDLE", "edge word", "edge-\nword",
        "ma\u00DFe", "MASSE", "caf\u00E9", "x-rated", "ab", "straddles", "\u00E9straddle", "ab\u00DF" };
    for (const std::size_t offset : { 0, 1, 55, 57, 60, 62, 63, 64, 65, 120, 127, 128, 129 }) {
        for (const std::string& insert : inserts) {
            for (const std::size_t tail : { 0, 1, 9, 70 }) {
                std::string text(offset, 'q');
                if (offset > 0) {
                    text.back() = ' ';
                }
                text += insert;
                text += std::string(tail, ' ');
                for (std::size_t i = 1; i < tail; ++i) {
                    text[text.size() - i] = 'z';
                }
                const std::string normalized = WordComparer::normalize(text);
                ASSERT_EQ(WordMatcher(words).firstMatch(normalized), WordComparerLiteral::firstMatch(text, words))
                    << "offset " << offset << " tail " << tail << " text [" << text << "]";
            }
        }
    }
}

// Text that is its own normalization is matched without a copy: the quick test must never say
// yes to a text that normalizing changes.
TEST(WordMatcherDifferential, OwnNormalizationIsNeverChangedByNormalizing)
{
    for (int byte = 0; byte < 256; ++byte) {
        const char ch = static_cast<char>(byte);
        for (const std::string& text : { std::string(1, ch), "plain text " + std::string(1, ch) + " in the middle ok",
                 std::string(20, 'a') + ch, ch + std::string(40, 'b') }) {
            if (WordComparer::isOwnNormalization(text)) {
                EXPECT_EQ(WordComparer::normalize(text), text) << "byte " << byte;
            }
        }
    }
    EXPECT_TRUE(WordComparer::isOwnNormalization("plain lowercase text, with punctuation; and more of it."));
    EXPECT_FALSE(WordComparer::isOwnNormalization(" leading blank"));
    EXPECT_FALSE(WordComparer::isOwnNormalization("caf\u00E9"));
}

} // namespace
} // namespace qst
