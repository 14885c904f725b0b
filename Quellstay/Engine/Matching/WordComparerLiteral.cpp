#include "Quellstay/Engine/Matching/WordComparerLiteral.h"

#include "Quellstay/Engine/Matching/WordComparer.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uniset.h>

#include <memory>
#include <utility>

namespace qst {

namespace {

constexpr char16_t leadingBoundary[] = u"(^|[^a-zA-Z0-9])";
constexpr char16_t trailingBoundary[] = u"($|[^a-zA-Z0-9])";
constexpr char16_t phraseSeparator[] = u"[\\s\\-_+]+";
constexpr char16_t digitRun[] = u"\\b(?:\\d[\\s-]?){6,}\\d\\b";
constexpr char16_t nonDigit[] = u"[^\\d]";

icu::UnicodeString fromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Blanks and newlines: the separators of every kind, the controls from tab to carriage return,
// and the next-line character.
const icu::UnicodeSet& whitespaceAndNewlines()
{
    static const icu::UnicodeSet set = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet made(icu::UnicodeString(u"[\\p{Z}\\u0009-\\u000D\\u0085]"), status);
        made.freeze();
        return made;
    }();
    return set;
}

icu::UnicodeString trimmed(const icu::UnicodeString& text)
{
    const icu::UnicodeSet& blanks = whitespaceAndNewlines();
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && blanks.contains(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    while (end > start) {
        const int32_t before = text.moveIndex32(end, -1);
        if (!blanks.contains(text.char32At(before))) {
            break;
        }
        end = before;
    }
    return icu::UnicodeString(text, start, end - start);
}

std::unique_ptr<icu::RegexPattern> compiled(const icu::UnicodeString& pattern, uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::RegexPattern> made(icu::RegexPattern::compile(pattern, flags, error, status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return made;
}

// Whether the pattern, compiled case-insensitively, finds a match anywhere in the text. A pattern
// that does not compile finds nothing.
bool findsCaseInsensitively(const icu::UnicodeString& pattern, const icu::UnicodeString& text)
{
    const auto expression = compiled(pattern, UREGEX_CASE_INSENSITIVE);
    if (!expression) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(expression->matcher(text, status));
    if (U_FAILURE(status)) {
        return false;
    }
    return matcher->find();
}

} // namespace

icu::UnicodeString WordComparerLiteral::escapedPattern(const icu::UnicodeString& literal)
{
    icu::UnicodeString escaped;
    for (int32_t i = 0; i < literal.length();) {
        const UChar32 c = literal.char32At(i);
        const bool punctuation = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60)
            || (c >= 0x7B && c <= 0x7E);
        if (punctuation) {
            escaped.append(u'\\');
        }
        escaped.append(c);
        i = literal.moveIndex32(i, 1);
    }
    return escaped;
}

std::optional<icu::UnicodeString> WordComparerLiteral::wholeWordPattern(const icu::UnicodeString& normalizedWord)
{
    icu::UnicodeString joined;
    bool any = false;
    int32_t start = 0;
    while (start <= normalizedWord.length()) {
        int32_t end = normalizedWord.indexOf(u' ', start);
        if (end < 0) {
            end = normalizedWord.length();
        }
        if (end > start) {
            if (any) {
                joined.append(phraseSeparator);
            }
            joined.append(escapedPattern(icu::UnicodeString(normalizedWord, start, end - start)));
            any = true;
        }
        start = end + 1;
    }
    if (!any) {
        return std::nullopt;
    }
    icu::UnicodeString pattern(leadingBoundary);
    pattern.append(joined).append(trailingBoundary);
    return pattern;
}

std::string WordComparerLiteral::normalize(std::optional<std::string_view> input)
{
    if (!input) {
        return {};
    }
    icu::UnicodeString text = trimmed(fromUtf8(*input));
    if (text.isEmpty()) {
        return {};
    }

    // Digit runs, from the last to the first so that earlier ranges stay valid.
    if (const auto runs = compiled(icu::UnicodeString(digitRun), 0)) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(runs->matcher(text, status));
        std::vector<std::pair<int32_t, int32_t>> found;
        while (U_SUCCESS(status) && matcher->find()) {
            found.emplace_back(matcher->start(status), matcher->end(status));
        }
        matcher.reset();
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            const icu::UnicodeString matched(text, it->first, it->second - it->first);
            UErrorCode replaceStatus = U_ZERO_ERROR;
            icu::RegexMatcher digitsOnly(icu::UnicodeString(nonDigit), matched, 0, replaceStatus);
            const icu::UnicodeString digits = digitsOnly.replaceAll(icu::UnicodeString(), replaceStatus);
            if (U_SUCCESS(replaceStatus)) {
                text.replaceBetween(it->first, it->second, digits);
            }
        }
    }

    // Characters: lowercase each grapheme cluster, then replace it when it is a look-alike.
    const auto& lookAlikes = WordComparer::lookAlikeCharacterMap();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return {};
    }
    clusters->setText(text);
    icu::UnicodeString result;
    for (int32_t start = clusters->first(), end = clusters->next(); end != icu::BreakIterator::DONE;
         start = end, end = clusters->next()) {
        icu::UnicodeString cluster(text, start, end - start);
        cluster.toLower(icu::Locale::getRoot());
        if (cluster.countChar32() == 1) {
            const auto found = lookAlikes.find(static_cast<char32_t>(cluster.char32At(0)));
            if (found != lookAlikes.end()) {
                result.append(static_cast<UChar32>(found->second));
                continue;
            }
        }
        result.append(cluster);
    }
    return toUtf8(result);
}

bool WordComparerLiteral::matches(std::optional<std::string_view> text, std::string_view word)
{
    if (!text || text->empty()) {
        return false;
    }
    const auto pattern = wholeWordPattern(fromUtf8(normalize(word)));
    if (!pattern) {
        return false;
    }
    return findsCaseInsensitively(*pattern, fromUtf8(*text));
}

std::optional<std::size_t> WordComparerLiteral::firstMatch(std::string_view text, const std::vector<std::string>& words)
{
    const std::string normalized = normalize(text);
    if (normalized.empty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (matches(normalized, words[i])) {
            return i;
        }
    }
    return std::nullopt;
}

bool WordComparerLiteral::containsWord(std::optional<std::string_view> text, std::string_view word)
{
    if (!text || text->empty()) {
        return false;
    }
    const icu::UnicodeString normalizedWord = fromUtf8(normalize(word));
    if (normalizedWord.isEmpty()) {
        return false;
    }
    return findsCaseInsensitively(escapedPattern(normalizedWord), fromUtf8(*text));
}

bool WordComparerLiteral::containsWholeWord(std::optional<std::string_view> text, std::string_view word)
{
    if (!text || text->empty()) {
        return false;
    }
    const icu::UnicodeString normalizedWord = fromUtf8(normalize(word));
    if (normalizedWord.isEmpty()) {
        return false;
    }
    icu::UnicodeString pattern(leadingBoundary);
    pattern.append(escapedPattern(normalizedWord)).append(trailingBoundary);
    return findsCaseInsensitively(pattern, fromUtf8(*text));
}

} // namespace qst
