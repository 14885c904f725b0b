#include "Quellstay/Engine/Matching/WordComparer.h"
#include "Quellstay/Engine/Matching/WordComparerLiteral.h"
#include "Quellstay/Engine/Matching/WordMatching.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qst {
namespace {

// Both forms of the comparer answer every case here alike.
struct Form {
    const char* name;
    std::string (*normalize)(std::optional<std::string_view>);
    bool (*matches)(std::optional<std::string_view>, std::string_view);
};

void PrintTo(const Form& form, std::ostream* out)
{
    *out << form.name;
}

class WordComparerForms : public ::testing::TestWithParam<Form> { };

INSTANTIATE_TEST_SUITE_P(Forms, WordComparerForms,
    ::testing::Values(Form { "Fast", &WordComparer::normalize, &WordComparer::matches },
        Form { "Literal", &WordComparerLiteral::normalize, &WordComparerLiteral::matches }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(WordComparerForms, Normalizes)
{
    struct Case {
        std::optional<std::string_view> text;
        std::string_view expected;
    };
    const Case cases[] = {
        { std::nullopt, "" }, { "", "" }, { " \t\n \r ", "" },
        { "\u00A0\u2003\u3000\u0085", "" }, // blanks of other scripts and next-line
        { "  Hello  ", "hello" },
        // A hyphenated phone number becomes its bare digits, then 5 s, 1 i, 3 e, 4 a, 7 t; 2 and 6
        // stay digits.
        { "Call 555-123-4567 now", "call sssi2eas6t now" }, { "555 123\t4567", "sssi2eas6t" },
        { "1 2 3 4 5 6 7", "i2eas6t" }, // seven digits are enough
        { "12-34-56", "i2-ea-s6" }, // six are not
        { "x 123 4567", "x i2eas6t" },
        { "a123 4567", "ai2e as6t" }, // glued to a letter on the left: no boundary, kept as is
        { "1234 567a", "i2ea s6ta" }, // and on the right
        { "1234--567", "i2ea--s6t" }, // two separators in a row break the run
        { "\u0661\u0662\u0663 \u0664\u0665\u0666\u0667", "\u0661\u0662\u0663\u0664\u0665\u0666\u0667" },
        { "S3X", "sex" }, { "$\u20ACx", "sex" }, { "a+b", "atb" }, { "2 6", "2 6" },
        { "0!|*?@(8)9\u00A3\u00A7", "oiixqacbcges" },
        // A look-alike joined to a combining mark or a joiner is another character: it stays.
        { "5\u0301", "5\u0301" }, { "1\uFE0F\u20E3", "1\uFE0F\u20E3" },
        { "\u06005", "\u06005" }, // after a prepended mark
        { "\u0130", "i\u0307" },
        { "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C3" }, // no final sigma within a character
        { "Stra\u1E9Ee", "stra\u00DFe" },
        { "\xFF"
          "A",
            "\uFFFD"
            "a" }, // ill-formed UTF-8 reads as U+FFFD
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetParam().normalize(c.text), c.expected) << (c.text ? *c.text : "(absent)");
    }
}

TEST_P(WordComparerForms, MatchesWholeWordsAndPhrases)
{
    struct Case {
        std::string_view rawText; // normalized before matching
        std::string_view word;
        bool expected;
    };
    const Case cases[] = {
        { "bad", "bad", true },
        { "a bad day", "bad", true },
        { "bad.", "bad", true },
        { "bad_thing", "bad", true },
        { "badly", "bad", false },
        { "abad", "bad", false },
        { "bad!", "bad", false }, // the mark normalizes to i
        { "(bad)", "bad", false }, // the parentheses to c
        { "bad-word", "bad word", true },
        { "bad__word", "bad word", true },
        { "bad    word", "bad word", true },
        { "bad \t- word", "bad word", true },
        { "badword", "bad word", false },
        { "bad+word", "bad word", false }, // the plus sign normalizes to t
        { "bad. word", "bad word", false },
        { "bad\u00E9", "bad", true }, // an accented letter is a boundary
        { "\u03B1bad", "bad", true },
        { "BAD", "bad", true },
        { "bad", "B4D", true },
        { "s3x", "sex", true },
        { "bad word", "bad  word", true }, // blanks in the word separate just two parts
        { "2bad", "bad", false },
        { "x.test", "x.test", true }, // the full stop matches itself only
        { "xatest", "x.test", false },
        { "a[b]c", "a[b]c", true },
        { "c++", "c++", true },
        { "stra\u00DFe", "strasse", true }, // case folding as ICU does it
        { "\u017Fex", "sex", true },
        { "ma\u00DF", "mas", false },
        { "\u00DFbad", "bad", true },
        { "\u043F\u043E\u0440\u043D\u043E", "\u041F\u041E\u0420\u041D\u041E", true },
        { "caf\u00E9s", "caf\u00E9", false },
        { "caf\u00E9 s", "CAF\u00C9", true },
    };
    for (const Case& c : cases) {
        const std::string text = GetParam().normalize(c.rawText);
        EXPECT_EQ(GetParam().matches(text, c.word), c.expected) << c.rawText << " / " << c.word;
    }
}

TEST_P(WordComparerForms, AWordThatNormalizesToNothingNeverMatches)
{
    for (const std::string_view word : { "", "   ", "\t", "\u00A0 \u2003" }) {
        for (const std::string_view text : { "-x-", " ", "--", "a b", "!" }) {
            EXPECT_FALSE(GetParam().matches(text, word)) << "[" << word << "] in [" << text << "]";
        }
    }
}

TEST_P(WordComparerForms, MatchesTextsAsGivenWithoutRegardToCase)
{
    EXPECT_TRUE(GetParam().matches("A BAD DAY", "bad"));
    EXPECT_TRUE(GetParam().matches("STRASSE", "stra\u00DFe"));
    EXPECT_TRUE(GetParam().matches("CAF\u00C9", "caf\u00E9"));
    EXPECT_TRUE(GetParam().matches("\x01"
                                   "BAD",
        "\x01"
        "bad"));
    EXPECT_FALSE(GetParam().matches("\x01"
                                    "BADLY",
        "\x01"
        "bad"));
}

TEST_P(WordComparerForms, AnAbsentOrEmptyTextMatchesNothing)
{
    EXPECT_FALSE(GetParam().matches(std::nullopt, "bad"));
    EXPECT_FALSE(GetParam().matches("", "bad"));
}

TEST(WordComparer, LookAlikeMapHasTwentyEntriesAndLeavesTwoAndSix)
{
    const auto& map = WordComparer::lookAlikeCharacterMap();
    EXPECT_EQ(map.size(), 20U);
    EXPECT_EQ(map.count(U'2'), 0U);
    EXPECT_EQ(map.count(U'6'), 0U);
    EXPECT_EQ(map.at(U'\u20AC'), U'e');
}

TEST(WordComparer, ContainsWordIgnoresBoundariesAndContainsWholeWordKeepsTheWordWhole)
{
    struct Case {
        std::optional<std::string_view> text;
        std::string_view word;
        bool contains;
        bool containsWhole;
    };
    const Case cases[] = {
        { "Badly", "bad", true, false }, { "a BAD day", "bad", true, true },
        { "a b4d day", "B4D", false, false }, // the word is normalized, the text is not
        { "bad word", "bad word", true, true },
        { "bad  word", "bad word", false, false }, // the blank is a literal blank
        { "bad-word", "bad word", false, false }, { "x.test", "X.TEST", true, true }, { "", "bad", false, false },
        { std::nullopt, "bad", false, false }, { "-x-", "  ", false, false }, // a word that normalizes to nothing
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.text.value_or("(absent)")) + " / " + std::string(c.word);
        EXPECT_EQ(WordComparer::containsWord(c.text, c.word), c.contains) << label;
        EXPECT_EQ(WordComparer::containsWholeWord(c.text, c.word), c.containsWhole) << label;
    }
}

TEST(WordMatching, FirstMatchingWordIsTheFirstInListOrderAsStored)
{
    const std::vector<WordModel> words { { "1", "Missing" }, { "2", "W0RD" }, { "3", "bad" } };
    const WordMatching prepared(words);
    for (const auto& found : { prepared.firstMatchingWord("A BAD word"), firstMatchingWord("A BAD word", words),
             firstMatchingWordLiteral("A BAD word", words) }) {
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id, "2");
        EXPECT_EQ(found->word, "W0RD");
    }
    EXPECT_EQ(prepared.firstMatchingWord("bad")->id, "3");
    EXPECT_FALSE(prepared.firstMatchingWord("nothing here"));
    EXPECT_FALSE(prepared.firstMatchingWord("   "));
    EXPECT_FALSE(WordMatching().firstMatchingWord("bad"));
    EXPECT_FALSE(firstMatchingWord("bad", {}));
    EXPECT_FALSE(firstMatchingWordLiteral("bad", {}));
}

} // namespace
} // namespace qst
