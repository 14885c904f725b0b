// firstMatchingWord with 5,000 words over 100 KB of text: the plain form (one regular expression
// compiled and run per word per call), the prepared form (the words prepared once, the text read
// once) and the prepared form as it was before its run scanner read 64 bytes at a time
// (bench/baseline), in the same run. Compare medians of CPU time:
//   --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//
// The text is generated: sentences of made-up words, URLs and phone numbers in several styles.
// The words are made up too, none of them in the text: single words, phrases, look-alike
// spellings, and a few with hyphens, full stops or accents (which take the prepared form's
// regular-expression path). Two cases: no word matches; the last word of the list occurs near
// the end of the text (so that neither form can stop early in the list).
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQST_BUILD_TESTS=OFF
//   cmake --build build/release --target bench_WordMatchingBench
//   build/release/bench/bench_WordMatchingBench

#include "baseline/BaselineWordMatcher.h"
#include "QSTRepository/Protection/WordModel.h"
#include "Quellstay/Engine/Matching/WordComparer.h"
#include "Quellstay/Engine/Matching/WordMatching.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qst::WordModel;

constexpr std::size_t textBytes = 100 * 1024;
constexpr std::size_t wordCount = 5000;

class Maker {
public:
    std::string syllables(std::size_t count)
    {
        static const char* const consonants[] = { "b", "c", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t",
            "v", "w", "st", "tr", "ch", "sh", "pl", "gr" };
        static const char* const vowels[] = { "a", "e", "i", "o", "u", "ea", "ou", "io", "ai" };
        std::string made;
        for (std::size_t i = 0; i < count; ++i) {
            made += consonants[below(std::size(consonants))];
            made += vowels[below(std::size(vowels))];
        }
        if (oneIn(2)) {
            made += consonants[below(12)];
        }
        return made;
    }

    std::string digits(std::size_t count)
    {
        std::string made;
        for (std::size_t i = 0; i < count; ++i) {
            made += static_cast<char>('0' + below(10));
        }
        return made;
    }

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool oneIn(std::size_t n) { return below(n) == 0; }

private:
    std::mt19937 random_ { 20240611 };
};

// Appends the pieces one by one (g++ 12 warns wrongly about chains of + on strings).
void append(std::string& to, std::initializer_list<std::string_view> pieces)
{
    for (const std::string_view piece : pieces) {
        to.append(piece);
    }
}

struct Corpus {
    std::string noMatch;
    std::string matchNearEnd;
    std::vector<WordModel> words;
};

Corpus makeCorpus()
{
    Maker make;
    std::set<std::string> vocabulary;
    std::vector<std::string> prose { "the", "and", "of", "to", "in", "is", "that", "for", "it", "with", "as", "on",
        "was", "by", "at", "from", "this", "have", "or", "not" };
    while (prose.size() < 3000) {
        std::string word = make.syllables(1 + make.below(3));
        if (vocabulary.insert(word).second) {
            prose.push_back(word);
        }
    }
    const auto proseWord = [&] { return prose[make.below(prose.size())]; };

    Corpus corpus;
    std::string& text = corpus.noMatch;
    while (text.size() < textBytes) {
        const std::size_t kind = make.below(10);
        if (kind < 8) {
            const std::size_t length = 8 + make.below(14);
            for (std::size_t i = 0; i < length; ++i) {
                std::string word = proseWord();
                if (i == 0) {
                    word[0] = static_cast<char>(word[0] - 32);
                }
                text += word;
                text += i + 1 == length ? ". " : (make.oneIn(8) ? ", " : " ");
            }
        } else if (kind == 8) {
            append(text,
                { "https://www.", proseWord(), "-", proseWord(), ".com/", proseWord(), "/", proseWord(),
                    "?id=", make.digits(6), "&ref=", proseWord(), "+", proseWord(), " " });
        } else {
            switch (make.below(4)) {
            case 0:
                append(text, { "+1 (", make.digits(3), ") ", make.digits(3), "-", make.digits(4), " " });
                break;
            case 1:
                append(text, { make.digits(3), "-", make.digits(3), "-", make.digits(4), " " });
                break;
            case 2:
                append(text, { "(0", make.digits(2), ") ", make.digits(4), " ", make.digits(4), " " });
                break;
            default:
                append(text, { "Tel. 0", make.digits(3), " ", make.digits(7), "\n" });
                break;
            }
        }
    }

    std::set<std::string> taken = vocabulary;
    const auto freshWord = [&] {
        for (;;) {
            std::string word = make.syllables(2 + make.below(2));
            if (taken.insert(word).second) {
                return word;
            }
        }
    };
    while (corpus.words.size() < wordCount) {
        std::string word;
        const std::size_t kind = make.below(100);
        if (kind < 84) {
            word = freshWord();
        } else if (kind < 94) {
            append(word, { freshWord(), " ", freshWord() });
            if (make.oneIn(3)) {
                append(word, { " ", freshWord() });
            }
        } else if (kind < 98) {
            word = freshWord();
            for (char& ch : word) {
                ch = ch == 'o' ? '0' : ch == 's' ? '$' : ch == 'e' ? '3' : ch;
            }
        } else {
            switch (make.below(3)) {
            case 0:
                append(word, { freshWord(), "-", freshWord() });
                break;
            case 1:
                append(word, { freshWord(), ".com" });
                break;
            default:
                append(word, { freshWord(), "\u00E9" });
                break;
            }
        }
        corpus.words.push_back(WordModel { std::to_string(corpus.words.size()), word });
    }
    // The last word a plain one, for the case with a match.
    corpus.words.back().word = freshWord();

    corpus.matchNearEnd = corpus.noMatch;
    std::string inserted;
    append(inserted, { " ", corpus.words.back().word, " " });
    corpus.matchNearEnd.insert(corpus.matchNearEnd.size() - 512, inserted);
    return corpus;
}

const Corpus& corpus()
{
    static const Corpus made = makeCorpus();
    return made;
}

const qst::WordMatching& prepared()
{
    static const qst::WordMatching made(corpus().words);
    return made;
}

// Both forms must give the expected answer before anything is timed.
bool answersAsExpected(benchmark::State& state, const std::optional<WordModel>& found, bool withMatch)
{
    const bool right = withMatch ? (found && found->id == corpus().words.back().id) : !found;
    if (!right) {
        state.SkipWithError("unexpected answer");
    }
    return right;
}

void literalForm(benchmark::State& state, bool withMatch)
{
    const std::string& text = withMatch ? corpus().matchNearEnd : corpus().noMatch;
    if (!answersAsExpected(state, qst::firstMatchingWordLiteral(text, corpus().words), withMatch)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(qst::firstMatchingWordLiteral(text, corpus().words));
    }
}

void preparedForm(benchmark::State& state, bool withMatch)
{
    const std::string& text = withMatch ? corpus().matchNearEnd : corpus().noMatch;
    if (!answersAsExpected(state, prepared().firstMatchingWord(text), withMatch)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(prepared().firstMatchingWord(text));
    }
}

std::vector<std::string> wordTexts()
{
    std::vector<std::string> texts;
    for (const WordModel& word : corpus().words) {
        texts.push_back(word.word);
    }
    return texts;
}

// The same call through the matcher as it was before its run scanner read 64 bytes at a time:
// the figure to compare the prepared form with, measured in the same run.
void baselineForm(benchmark::State& state, bool withMatch)
{
    static const qst::baseline::BaselineWordMatcher matcher(wordTexts());
    const auto call = [&](const std::string& text) -> std::optional<WordModel> {
        const auto found = matcher.firstMatch(qst::WordComparer::normalize(text));
        return found ? std::optional(corpus().words[*found]) : std::nullopt;
    };
    const std::string& text = withMatch ? corpus().matchNearEnd : corpus().noMatch;
    if (!answersAsExpected(state, call(text), withMatch)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(text));
    }
}

// What a start of observation pays once per list.
void preparing(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(qst::WordMatching(corpus().words));
    }
}

// The share of a call that goes to normalizing the text.
void normalizing(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(qst::WordComparer::normalize(corpus().noMatch));
    }
}

} // namespace

BENCHMARK_CAPTURE(literalForm, NoMatch, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(literalForm, MatchNearEnd, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(baselineForm, NoMatch, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(baselineForm, MatchNearEnd, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(preparedForm, NoMatch, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(preparedForm, MatchNearEnd, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(preparing)->Unit(benchmark::kMillisecond);
BENCHMARK(normalizing)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
