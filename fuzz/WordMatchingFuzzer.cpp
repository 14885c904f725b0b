// Feeds arbitrary bytes to the word comparer: the fast normalization and the prepared matcher must
// not crash, and must give the answers of the regular-expression form.
//
// Input: words, one per line, then a NUL byte, then the text. Without a NUL byte the whole input
// is the text and its lines are the words.

#include "Quellstay/Engine/Matching/WordComparer.h"
#include "Quellstay/Engine/Matching/WordComparerLiteral.h"
#include "Quellstay/Engine/Matching/WordMatcher.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace qst;

constexpr std::size_t largestInput = 4096;
constexpr std::size_t mostWords = 16;

[[noreturn]] void fault(const char* what, std::string_view detail)
{
    std::fprintf(stderr, "fuzz fault: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    while (lines.size() < mostWords) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > largestInput) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view text = split == std::string_view::npos ? input : input.substr(split + 1);
    const std::vector<std::string> words = linesOf(split == std::string_view::npos ? input : input.substr(0, split));

    const std::string normalized = WordComparer::normalize(text);
    if (normalized != WordComparerLiteral::normalize(text)) {
        fault("normalize differs from the literal form", text);
    }
    for (const std::string& word : words) {
        if (WordComparer::normalize(word) != WordComparerLiteral::normalize(word)) {
            fault("normalize differs from the literal form", word);
        }
    }

    if (WordComparer::isOwnNormalization(text) && normalized != text) {
        fault("a text taken as its own normalization changes when normalized", text);
    }

    const auto expected = WordComparerLiteral::firstMatch(text, words);
    const WordMatcher matcher(words);
    if (matcher.firstMatch(normalized) != expected || matcher.firstMatchInValidText(normalized) != expected) {
        fault("the prepared matcher differs from the literal form", text);
    }
    // Again with every word that is not letters and digits searched for one by one.
    if (WordMatcher(words, 1).firstMatch(normalized) != expected) {
        fault("the prepared matcher (no automaton) differs from the literal form", text);
    }
    // And on the text as given, not normalized.
    for (const std::string& word : words) {
        if (WordComparer::matches(text, word) != WordComparerLiteral::matches(text, word)) {
            fault("matches differs from the literal form", word);
        }
    }
    return 0;
}
