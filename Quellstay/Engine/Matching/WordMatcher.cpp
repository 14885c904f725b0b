#include "Quellstay/Engine/Matching/WordMatcher.h"

#include "Quellstay/Engine/Matching/ByteRanges.h"
#include "Quellstay/Engine/Matching/WordComparer.h"
#include "Quellstay/Engine/Matching/WordComparerLiteral.h"
#include "Quellstay/Engine/Matching/WordMatchAutomaton.h"
#include "Quellstay/Engine/Matching/WordMatchCharacters.h"

#include <unicode/regex.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace qst {

namespace {

using Chars = WordMatchCharacters;

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// 16 M cells of four bytes: far more than any real word list needs.
constexpr std::size_t defaultAutomatonCellLimit = std::size_t(1) << 24;

// Eight bytes as a number, the first byte lowest, whatever the machine's byte order.
std::uint64_t littleEndian(const unsigned char* at)
{
    std::uint64_t block;
    std::memcpy(&block, at, 8);
    if constexpr (std::endian::native == std::endian::big) {
        block = __builtin_bswap64(block);
    }
    return block;
}

// A hash of a run's folded text, eight bytes at a time. Most runs are eight bytes or shorter: when
// eight bytes can be read from the start of such a key (it lies inside a longer text), they are
// read at once and masked, without a branch on the length.
[[gnu::always_inline]] inline std::uint64_t hashOf(std::string_view key, bool eightReadable)
{
    constexpr std::uint64_t multiplier = 0xFF51AFD7ED558CCDULL;
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
    const std::size_t size = key.size();
    std::uint64_t hash = size * 0x9E3779B97F4A7C15ULL;
    const auto mix = [&](std::uint64_t block) {
        hash = (hash ^ block) * multiplier;
        hash ^= hash >> 29;
    };
    if (size <= 8) {
        std::uint64_t block = 0;
        if (eightReadable) {
            block = size == 0 ? 0 : littleEndian(bytes) & (~std::uint64_t(0) >> (8 * (8 - size)));
        } else {
            for (std::size_t i = 0; i < size; ++i) {
                block |= std::uint64_t(bytes[i]) << (8 * i);
            }
        }
        // One multiplication is enough for one block: the bits of the product that are used (its
        // upper half, and its lower half after the fold below) depend on all of the block's.
        hash = (hash ^ block) * multiplier;
        return hash ^ (hash >> 32);
    } else {
        std::size_t pos = 0;
        for (; pos + 8 <= size; pos += 8) {
            mix(littleEndian(bytes + pos));
        }
        if (const std::size_t left = size - pos; left > 0) {
            // The last eight bytes, shifted so that only the ones not hashed yet remain.
            mix(littleEndian(bytes + size - 8) >> (8 * (8 - left)));
        }
    }
    hash *= 0xC4CEB9FE1A85EC53ULL;
    return hash ^ (hash >> 32);
}

constexpr std::uint64_t filterBitCount = std::uint64_t(1) << 16;

std::array<std::uint64_t, 2> filterBits(std::uint64_t hash)
{
    return { (hash >> 16) % filterBitCount, (hash >> 40) % filterBitCount };
}

// A maximal run of characters that fold to ASCII letters and digits only. A word part of ASCII
// letters and digits can only match characters of one run: a character whose folding holds
// anything else cannot be part of such a match.
struct Run {
    std::size_t start = 0;
    std::size_t end = 0;
    bool afterSeparatorsOnly = true; // everything between the previous run and this one is a separator
    bool plain = true; // ASCII lowercase letters and digits only: the run is its own folding
};

// What the run scanner needs to know of 64 bytes of the text: bit i for the block's byte i.
struct BlockMasks {
    std::uint64_t run = 0; // an ASCII letter or digit
    std::uint64_t capital = 0; // an ASCII capital letter
    std::uint64_t beyondAscii = 0; // a byte of a longer character
    std::uint64_t separator = 0; // ASCII that may stand between the parts of a phrase (when asked for)
};

#if defined(__SSE2__)
void maskBytes(const unsigned char* bytes, BlockMasks& masks, bool withSeparators)
{
    masks = BlockMasks {};
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const std::uint64_t capital = bytesInRange(v, 'A', 26);
        const std::uint64_t letter = bytesInRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26);
        const std::uint64_t digit = bytesInRange(v, '0', 10);
        const int shift = 16 * part;
        masks.run |= (letter | digit) << shift;
        masks.capital |= capital << shift;
        masks.beyondAscii |= std::uint64_t(static_cast<std::uint16_t>(_mm_movemask_epi8(v))) << shift;
        if (withSeparators) {
            const __m128i separators = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-'))),
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('+'))));
            const std::uint64_t separator
                = static_cast<std::uint16_t>(_mm_movemask_epi8(separators)) | bytesInRange(v, '\t', 5);
            masks.separator |= separator << shift;
        }
    }
}
#else
void maskBytes(const unsigned char* bytes, BlockMasks& masks, bool withSeparators)
{
    masks = BlockMasks {};
    for (int i = 0; i < 64; ++i) {
        const unsigned char byte = bytes[i];
        const std::uint64_t bit = std::uint64_t(1) << i;
        const bool capital = byte >= 'A' && byte <= 'Z';
        if (capital || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
            masks.run |= bit;
        }
        if (capital) {
            masks.capital |= bit;
        }
        if (byte >= 0x80) {
            masks.beyondAscii |= bit;
        }
        if (withSeparators
            && (byte == ' ' || (byte >= '\t' && byte <= '\r') || byte == '-' || byte == '_' || byte == '+')) {
            masks.separator |= bit;
        }
    }
}
#endif

// Cuts a text into its runs. The bytes are classified 64 at a time into bit masks, so that the
// ends of runs are found by counting zero bits rather than by a branch per byte; only bytes
// beyond ASCII are decoded one character at a time.
class RunScanner {
public:
    // With gaps, each run found says whether only separators come before it.
    RunScanner(std::string_view text, bool withGaps)
        : text_(text),
          bytes_(reinterpret_cast<const unsigned char*>(text.data())),
          size_(text.size()),
          withGaps_(withGaps)
    {
    }

    // The next run at or after pos; false when there is none.
    bool next(std::size_t pos, Run& run)
    {
        bool separatorsOnly = true;
        for (;;) {
            const std::size_t found
                = firstFrom(pos, [](const BlockMasks& masks) { return masks.run | masks.beyondAscii; });
            if (found >= size_) {
                return false;
            }
            if (withGaps_ && separatorsOnly) {
                separatorsOnly = allFrom(pos, found, [](const BlockMasks& masks) { return masks.separator; });
            }
            pos = found;
            if (!(bytes_[pos] & 0x80)) {
                break;
            }
            std::size_t next = pos;
            const char32_t c = Chars::decode(text_, next);
            if (!Chars::asciiFolding(c).empty()) {
                break;
            }
            separatorsOnly = separatorsOnly && Chars::isWhiteSpace(c);
            pos = next;
        }
        run.start = pos;
        run.afterSeparatorsOnly = separatorsOnly;
        bool plain = true;
        for (;;) {
            pos = asciiRunEnd(pos, plain);
            if (pos >= size_ || !(bytes_[pos] & 0x80)) {
                break;
            }
            std::size_t next = pos;
            if (Chars::asciiFolding(Chars::decode(text_, next)).empty()) {
                break;
            }
            plain = false;
            pos = next;
        }
        run.end = pos;
        run.plain = plain;
        return true;
    }

private:
    const BlockMasks& masksOf(std::size_t block)
    {
        if (block != maskedBlock_) {
            const std::size_t from = block * 64;
            if (from + 64 <= size_) {
                maskBytes(bytes_ + from, masks_, withGaps_);
            } else {
                maskLastBlock(from);
            }
            maskedBlock_ = block;
        }
        return masks_;
    }

    // The last block, padded with bytes that are in no class.
    [[gnu::noinline]] void maskLastBlock(std::size_t from)
    {
        std::array<unsigned char, 64> padded {};
        std::memcpy(padded.data(), bytes_ + from, size_ - from);
        maskBytes(padded.data(), masks_, withGaps_);
    }

    // The end of the ASCII letters and digits from pos; plain is cleared when a capital is among them.
    std::size_t asciiRunEnd(std::size_t pos, bool& plain)
    {
        while (pos < size_) {
            const std::size_t block = pos / 64;
            const BlockMasks& masks = masksOf(block);
            const std::uint64_t others = ~masks.run >> (pos % 64);
            const std::size_t stop
                = others != 0 ? pos + static_cast<std::size_t>(std::countr_zero(others)) : (block + 1) * 64;
            if (masks.capital & bitsBetween(pos % 64, stop - block * 64)) {
                plain = false;
            }
            if (others != 0) {
                return std::min(stop, size_);
            }
            pos = stop;
        }
        return size_;
    }

    // The first byte at or after pos whose bit the picked mask sets, or the text's size.
    template <typename Pick> std::size_t firstFrom(std::size_t pos, Pick pick)
    {
        while (pos < size_) {
            const std::size_t block = pos / 64;
            const std::uint64_t bits = pick(masksOf(block)) >> (pos % 64);
            if (bits != 0) {
                return std::min(pos + static_cast<std::size_t>(std::countr_zero(bits)), size_);
            }
            pos = (block + 1) * 64;
        }
        return size_;
    }

    // Whether the picked mask sets any bit, or every bit, of the bytes from..to.
    template <typename Pick> bool anyFrom(std::size_t from, std::size_t to, Pick pick)
    {
        while (from < to) {
            const std::size_t block = from / 64;
            const std::size_t stop = std::min(to, (block + 1) * 64);
            if (pick(masksOf(block)) & bitsBetween(from % 64, stop - block * 64)) {
                return true;
            }
            from = stop;
        }
        return false;
    }

    template <typename Pick> bool allFrom(std::size_t from, std::size_t to, Pick pick)
    {
        return !anyFrom(from, to, [&](const BlockMasks& masks) { return ~pick(masks); });
    }

    // The bits low..high - 1 (high at most 64).
    static std::uint64_t bitsBetween(std::size_t low, std::size_t high)
    {
        const std::uint64_t upTo = high == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << high) - 1;
        return upTo & ~((std::uint64_t(1) << low) - 1);
    }

    std::string_view text_;
    const unsigned char* bytes_;
    std::size_t size_;
    bool withGaps_;
    std::size_t maskedBlock_ = std::numeric_limits<std::size_t>::max();
    BlockMasks masks_;
};

// The folding of a run that is not plain, and where in it the characters lie that fold to
// letters yet count as boundaries (sharp s, ligatures): a match may also start after or end
// before one of them.
struct BoundaryLetter {
    std::uint32_t from; // in the folding
    std::uint32_t to; // in the folding
    std::size_t textEnd; // in the text
};

struct FoldedRun {
    std::string text;
    std::vector<BoundaryLetter> boundaryLetters;
};

void fold(std::string_view text, const Run& run, FoldedRun& out)
{
    out.text.clear();
    out.boundaryLetters.clear();
    for (std::size_t pos = run.start; pos < run.end;) {
        const char32_t c = Chars::decode(text, pos);
        const std::string_view folded = Chars::asciiFolding(c);
        if (!Chars::isCaselessAsciiAlnum(c)) {
            const auto from = static_cast<std::uint32_t>(out.text.size());
            out.boundaryLetters.push_back(
                BoundaryLetter { from, from + static_cast<std::uint32_t>(folded.size()), pos });
        }
        out.text.append(folded);
    }
}

constexpr std::string_view asciiLettersAndDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view asciiPunctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

bool isSimplePart(std::string_view part)
{
    return std::all_of(
        part.begin(), part.end(), [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); });
}

std::vector<std::string> partsOf(const std::string& normalized)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= normalized.size()) {
        std::size_t end = normalized.find(' ', start);
        if (end == std::string::npos) {
            end = normalized.size();
        }
        if (end > start) {
            parts.push_back(normalized.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// Files the entries found for keys into one array of exactly their number, grouped by key and in
// the order found within a key, and sets each key's begin (the field picked) to where its group
// starts; a group ends where the next key's starts. The entries found are given up.
template <typename Key, typename Entry>
void fileByKey(std::vector<Key>& keys, std::uint32_t Key::*begin, std::vector<std::pair<std::uint32_t, Entry>>& found,
    std::vector<Entry>& filed)
{
    for (Key& key : keys) {
        key.*begin = 0;
    }
    for (const auto& entry : found) {
        ++(keys[entry.first].*begin);
    }
    std::uint32_t end = 0;
    for (Key& key : keys) {
        end += key.*begin;
        key.*begin = end;
    }
    // Placed from the last, each just before the ones of its key placed already: every begin moves
    // back from its group's end to its start.
    filed = std::vector<Entry>(found.size());
    for (auto entry = found.rbegin(); entry != found.rend(); ++entry) {
        filed[--(keys[entry->first].*begin)] = entry->second;
    }
    found = {};
}

} // namespace

class WordMatcher::Prepared {
public:
    Prepared(const std::vector<std::string>& words, std::size_t automatonCellLimit);

    std::size_t wordCount() const { return wordCount_; }
    std::optional<std::size_t> firstMatch(std::string_view text, bool knownValid) const;

private:
    // A phrase of simple parts, filed under its first part. The other parts are kept in
    // restTexts_, joined by single blanks.
    struct Phrase {
        std::uint32_t word;
        std::uint32_t restBegin;
        std::uint32_t restSize;
    };
    // A word with other characters than ASCII letters and digits whose first part starts with
    // such a letter or digit stretch (after ASCII punctuation, if any), filed under that stretch.
    struct Anchored {
        std::uint32_t fallback;
        std::uint32_t prefixBytes; // the punctuation before the stretch
    };
    // One stretch of letters and digits: the first one-part word that is just this stretch, the
    // phrases that start with it and the other words anchored on it, in word order. A large list
    // has hundreds of thousands of keys, so a key holds no memory of its own: its text, phrases and
    // anchored words are ranges of flat arrays shared by all keys, each range ending where the
    // next key's begins (the last key is followed by one that only closes the ranges).
    struct Key {
        std::uint32_t textBegin; // in keyTexts_
        std::uint32_t single = none;
        std::uint32_t phrasesBegin = 0; // in phrases_
        std::uint32_t anchoredBegin = 0; // in anchored_
    };
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t key = none;
    };
    // A word with other characters: its case-insensitive expression, compiled once, and how the
    // places where it may match are found.
    struct Fallback {
        enum class Search { run, automaton, oneByOne };
        std::uint32_t word;
        std::unique_ptr<icu::RegexPattern> pattern;
        Search search = Search::run;
        std::string piece; // for automaton and oneByOne: a piece of the folded first part
        std::uint32_t pieceOffset = 0; // where the piece starts in the folded first part
    };
    // A place where a fallback word may match: a byte offset of the text.
    using Candidate = std::pair<std::uint32_t, std::uint32_t>;

    std::size_t keyCount() const { return keys_.size() - 1; }
    std::string_view keyText(std::uint32_t key) const
    {
        return std::string_view(keyTexts_).substr(
            keys_[key].textBegin, keys_[key + 1].textBegin - keys_[key].textBegin);
    }
    // The index of the key of that text, added if there is none yet.
    std::uint32_t keyFor(std::string_view text);
    void insertSlot(std::uint32_t key, std::uint64_t hash);
    // The key that equals the text's bytes from..to, of the folding of a run, or none. Eight bytes
    // can be read from `from` when the text goes on far enough.
    std::uint32_t find(std::string_view text, std::size_t from, std::size_t to) const;
    // The key of that hash and text in the slot table, or none.
    std::uint32_t probe(std::string_view key, std::uint64_t hash) const;
    void offer(std::uint32_t key, std::string_view text, std::size_t stretchStart, bool toRunEnd, std::size_t runEnd,
        std::uint32_t& best, std::vector<Candidate>& candidates) const;
    bool restFollows(std::string_view text, std::size_t pos, std::string_view rest) const;
    std::uint32_t scanRuns(std::string_view text, std::vector<Candidate>& candidates) const;
    void searchPieces(std::string_view text, std::uint32_t best, std::vector<Candidate>& candidates) const;
    std::uint32_t verify(std::string_view text, std::uint32_t best, std::vector<Candidate>& candidates) const;

    std::size_t wordCount_ = 0;
    std::vector<Key> keys_ { Key { 0 } }; // the keys, then the one that closes their ranges
    std::string keyTexts_;
    std::vector<Slot> slots_;
    std::uint64_t slotMask_ = 0;
    // Two bits per key, picked by the hash: most runs of a text are no key, and this small filter
    // says so without reading the slot table.
    std::vector<std::uint64_t> filter_;
    // Bit n set when a key is n bytes long (bit 63: 63 or more).
    std::uint64_t keyLengths_ = 0;
    std::vector<Phrase> phrases_;
    std::string restTexts_;
    std::vector<Anchored> anchored_;
    std::vector<Fallback> fallbacks_;
    bool searchesPieces_ = false;
    WordMatchAutomaton automaton_;
    std::vector<std::vector<std::uint32_t>> pieceFallbacks_; // automaton pattern id -> fallbacks
};

std::uint32_t WordMatcher::Prepared::keyFor(std::string_view text)
{
    const std::uint64_t hash = hashOf(text, false);
    if (const std::uint32_t found = probe(text, hash); found != none) {
        return found;
    }
    // The closing key becomes the new one, and a new closing key follows it.
    const auto key = static_cast<std::uint32_t>(keyCount());
    keyTexts_.append(text);
    keys_.push_back(Key { static_cast<std::uint32_t>(keyTexts_.size()) });
    for (const std::uint64_t bit : filterBits(hash)) {
        filter_[bit / 64] |= std::uint64_t(1) << (bit % 64);
    }
    keyLengths_ |= std::uint64_t(1) << std::min<std::size_t>(text.size(), 63);
    // At most half of the slots are taken, so that probes stay short: past that, the table doubles
    // and takes the keys again in their order.
    if (keyCount() * 2 <= slots_.size()) {
        insertSlot(key, hash);
        return key;
    }
    slots_.assign(slots_.size() * 2, Slot {});
    slotMask_ = slots_.size() - 1;
    for (std::uint32_t k = 0; k <= key; ++k) {
        insertSlot(k, hashOf(keyText(k), false));
    }
    return key;
}

void WordMatcher::Prepared::insertSlot(std::uint32_t key, std::uint64_t hash)
{
    std::uint64_t at = hash & slotMask_;
    while (slots_[at].key != none) {
        at = (at + 1) & slotMask_;
    }
    slots_[at] = Slot { static_cast<std::uint32_t>(hash >> 32), key };
}

WordMatcher::Prepared::Prepared(const std::vector<std::string>& words, std::size_t automatonCellLimit)
    : wordCount_(words.size())
{
    slots_.assign(16, Slot {});
    slotMask_ = slots_.size() - 1;
    filter_.assign(filterBitCount / 64, 0);
    keys_.reserve(words.size() + 1);
    // Phrases and anchored words as they come, with their keys: they are filed by key once all
    // are known.
    std::vector<std::pair<std::uint32_t, Phrase>> phrasesFound;
    std::vector<std::pair<std::uint32_t, Anchored>> anchoredFound;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto word = static_cast<std::uint32_t>(i);
        const std::string normalized = WordComparer::normalize(words[i]);
        std::vector<std::string> parts = partsOf(normalized);
        if (parts.empty()) {
            continue; // normalizes to nothing: never matches
        }
        if (std::all_of(parts.begin(), parts.end(), isSimplePart)) {
            const std::uint32_t key = keyFor(parts.front());
            if (parts.size() == 1) {
                keys_[key].single = std::min(keys_[key].single, word);
            } else {
                const auto restBegin = static_cast<std::uint32_t>(restTexts_.size());
                for (std::size_t p = 1; p < parts.size(); ++p) {
                    if (p > 1) {
                        restTexts_ += ' ';
                    }
                    restTexts_ += parts[p];
                }
                phrasesFound.emplace_back(
                    key, Phrase { word, restBegin, static_cast<std::uint32_t>(restTexts_.size() - restBegin) });
            }
            continue;
        }

        const auto source = WordComparerLiteral::wholeWordPattern(icu::UnicodeString::fromUTF8(normalized));
        if (!source) {
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        UParseError error;
        std::unique_ptr<icu::RegexPattern> pattern(
            icu::RegexPattern::compile(*source, UREGEX_CASE_INSENSITIVE, error, status));
        if (U_FAILURE(status)) {
            continue; // an expression that does not compile never matches
        }
        Fallback fallback { word, std::move(pattern) };
        std::string first;
        for (std::size_t pos = 0; pos < parts.front().size();) {
            Chars::appendFolded(first, Chars::decode(parts.front(), pos));
        }
        // A stretch of ASCII letters and digits in the folded first part, after nothing but ASCII
        // punctuation and followed by ASCII punctuation or the part's end, is matched by a whole
        // run of the text (or its part next to a sharp s): no character outside ASCII folds to
        // ASCII punctuation, nor to ASCII letters followed by ASCII punctuation.
        const std::size_t stretchStart = std::min(first.find_first_not_of(asciiPunctuation), first.size());
        const std::size_t stretchEnd
            = std::min(first.find_first_not_of(asciiLettersAndDigits, stretchStart), first.size());
        const auto fallbackIndex = static_cast<std::uint32_t>(fallbacks_.size());
        if (stretchEnd > stretchStart
            && (stretchEnd == first.size() || static_cast<unsigned char>(first[stretchEnd]) < 0x80)) {
            anchoredFound.emplace_back(keyFor(std::string_view(first).substr(stretchStart, stretchEnd - stretchStart)),
                Anchored { fallbackIndex, static_cast<std::uint32_t>(stretchStart) });
        } else {
            // Otherwise the piece of the folded first part from its first character beyond ASCII (or
            // all of it) is searched for in the folded text.
            const std::size_t beyondAscii = std::find_if(first.begin(), first.end(), [](char ch) {
                return static_cast<unsigned char>(ch) >= 0x80;
            }) - first.begin();
            fallback.pieceOffset = static_cast<std::uint32_t>(beyondAscii == first.size() ? 0 : beyondAscii);
            fallback.piece = first.substr(fallback.pieceOffset);
            fallback.search = Fallback::Search::oneByOne;
            searchesPieces_ = true;
        }
        fallbacks_.push_back(std::move(fallback));
    }

    // The automaton takes the pieces in word order for as long as its table stays under the cap
    // (estimated from above: one state per piece byte, one column per distinct byte); the others
    // are searched for one by one.
    std::bitset<256> bytes;
    std::size_t states = 1;
    for (std::size_t i = 0; i < fallbacks_.size(); ++i) {
        Fallback& fallback = fallbacks_[i];
        if (fallback.search != Fallback::Search::oneByOne) {
            continue;
        }
        std::bitset<256> withPiece = bytes;
        for (const char ch : fallback.piece) {
            withPiece.set(static_cast<unsigned char>(ch));
        }
        const std::size_t withStates = states + fallback.piece.size();
        if (withStates * (withPiece.count() + 1) > automatonCellLimit) {
            continue;
        }
        bytes = withPiece;
        states = withStates;
        const std::uint32_t id = automaton_.add(fallback.piece);
        if (id >= pieceFallbacks_.size()) {
            pieceFallbacks_.resize(id + 1);
        }
        pieceFallbacks_[id].push_back(static_cast<std::uint32_t>(i));
        fallback.search = Fallback::Search::automaton;
    }
    automaton_.build();

    fileByKey(keys_, &Key::phrasesBegin, phrasesFound, phrases_);
    fileByKey(keys_, &Key::anchoredBegin, anchoredFound, anchored_);
    // Nothing to spare once built: the list stays in memory for as long as observation runs.
    keys_.shrink_to_fit();
    keyTexts_.shrink_to_fit();
    restTexts_.shrink_to_fit();
    fallbacks_.shrink_to_fit();
    pieceFallbacks_.shrink_to_fit();
}

inline std::uint32_t WordMatcher::Prepared::find(std::string_view text, std::size_t from, std::size_t to) const
{
    const std::string_view key = text.substr(from, to - from);
    // The hash costs less than a mispredicted branch on the length: both tests are made at once.
    const std::uint64_t hash = hashOf(key, from + 8 <= text.size());
    const auto [first, second] = filterBits(hash);
    // filterBits are below filterBitCount, the filter's size in bits.
    const std::uint64_t* filter = filter_.data();
    const bool mayBeKey = (keyLengths_ >> std::min<std::size_t>(key.size(), 63)) & (filter[first / 64] >> (first % 64))
        & (filter[second / 64] >> (second % 64)) & 1;
    return mayBeKey ? probe(key, hash) : none;
}

std::uint32_t WordMatcher::Prepared::probe(std::string_view key, std::uint64_t hash) const
{
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::uint64_t at = hash & slotMask_;; at = (at + 1) & slotMask_) {
        const Slot& slot = slots_[at];
        if (slot.key == none) {
            return none;
        }
        if (slot.tag == tag && keyText(slot.key) == key) {
            return slot.key;
        }
    }
}

// A stretch of a run (starting at stretchStart in the text) equals a key: the one-part word wins
// if it comes first so far; a phrase, if the stretch goes to the run's end and the rest follows;
// an anchored word becomes a candidate.
void WordMatcher::Prepared::offer(std::uint32_t key, std::string_view text, std::size_t stretchStart, bool toRunEnd,
    std::size_t runEnd, std::uint32_t& best, std::vector<Candidate>& candidates) const
{
    const Key& entry = keys_[key];
    const Key& next = keys_[key + 1];
    best = std::min(best, entry.single);
    if (toRunEnd) {
        for (std::uint32_t i = entry.phrasesBegin; i < next.phrasesBegin; ++i) {
            const Phrase& phrase = phrases_[i];
            if (phrase.word >= best) {
                break;
            }
            if (restFollows(text, runEnd, std::string_view(restTexts_).substr(phrase.restBegin, phrase.restSize))) {
                best = phrase.word;
                break;
            }
        }
    }
    for (std::uint32_t i = entry.anchoredBegin; i < next.anchoredBegin; ++i) {
        const Anchored& anchored = anchored_[i];
        if (fallbacks_[anchored.fallback].word >= best) {
            break;
        }
        if (stretchStart >= anchored.prefixBytes) {
            candidates.emplace_back(anchored.fallback, static_cast<std::uint32_t>(stretchStart - anchored.prefixBytes));
        }
    }
}

// Whether the runs after pos spell the rest of a phrase (its parts joined by single blanks), each
// one after separators only: the middle parts whole runs, the last part a whole run or the part
// of one up to a boundary letter.
bool WordMatcher::Prepared::restFollows(std::string_view text, std::size_t pos, std::string_view rest) const
{
    RunScanner runs(text, true);
    Run run;
    FoldedRun folded;
    for (;;) {
        const std::size_t blank = rest.find(' ');
        const bool last = blank == std::string_view::npos;
        const std::string_view part = rest.substr(0, blank);
        if (!runs.next(pos, run) || !run.afterSeparatorsOnly) {
            return false;
        }
        pos = run.end;
        std::string_view runText = text.substr(run.start, run.end - run.start);
        if (!run.plain) {
            fold(text, run, folded);
            runText = folded.text;
        }
        if (runText != part) {
            if (!last || run.plain || runText.substr(0, part.size()) != part) {
                return false;
            }
            const bool endsAtBoundaryLetter = std::any_of(folded.boundaryLetters.begin(), folded.boundaryLetters.end(),
                [&](const BoundaryLetter& letter) { return letter.from == part.size(); });
            if (!endsAtBoundaryLetter) {
                return false;
            }
        }
        if (last) {
            return true;
        }
        rest.remove_prefix(blank + 1);
    }
}

std::uint32_t WordMatcher::Prepared::scanRuns(std::string_view text, std::vector<Candidate>& candidates) const
{
    std::uint32_t best = none;
    if (keyCount() == 0) {
        return best;
    }
    RunScanner runs(text, false);
    Run run;
    FoldedRun folded;
    std::size_t pos = 0;
    while (best != 0 && runs.next(pos, run)) {
        pos = run.end;
        if (run.plain) {
            if (const std::uint32_t key = find(text, run.start, run.end); key != none) {
                offer(key, text, run.start, true, run.end, best, candidates);
            }
            continue;
        }
        fold(text, run, folded);
        const std::string_view whole = folded.text;
        if (folded.boundaryLetters.empty()) {
            if (const std::uint32_t key = find(whole, 0, whole.size()); key != none) {
                offer(key, text, run.start, true, run.end, best, candidates);
            }
            continue;
        }
        // Every stretch of the run from its start or just after a boundary letter, to its end or
        // just before one.
        std::vector<std::pair<std::uint32_t, std::size_t>> starts { { 0, run.start } }; // folding, text
        std::vector<std::uint32_t> ends { static_cast<std::uint32_t>(whole.size()) };
        for (const BoundaryLetter& letter : folded.boundaryLetters) {
            if (letter.to < whole.size()) {
                starts.emplace_back(letter.to, letter.textEnd);
            }
            if (letter.from > 0) {
                ends.push_back(letter.from);
            }
        }
        for (const auto& [from, textStart] : starts) {
            for (const std::uint32_t to : ends) {
                if (to > from) {
                    if (const std::uint32_t key = find(whole, from, to); key != none) {
                        offer(key, text, textStart, to == whole.size(), run.end, best, candidates);
                    }
                }
            }
        }
    }
    return best;
}

// Adds the places where the folded text holds the piece of a word that is searched for by its
// piece.
void WordMatcher::Prepared::searchPieces(
    std::string_view text, std::uint32_t best, std::vector<Candidate>& candidates) const
{
    const auto search = [&](std::string_view folded, const auto& placeOf) {
        const auto candidate = [&](std::uint32_t index, std::size_t pieceStart) {
            const Fallback& fallback = fallbacks_[index];
            if (fallback.word < best && pieceStart >= fallback.pieceOffset) {
                const std::uint32_t place = placeOf(pieceStart - fallback.pieceOffset);
                if (place != none) {
                    candidates.emplace_back(index, place);
                }
            }
        };
        automaton_.scan(folded, [&](std::uint32_t id, std::size_t end) {
            for (const std::uint32_t index : pieceFallbacks_[id]) {
                candidate(index, end - automaton_.patternLength(id));
            }
        });
        for (std::uint32_t i = 0; i < fallbacks_.size(); ++i) {
            const Fallback& fallback = fallbacks_[i];
            if (fallback.search != Fallback::Search::oneByOne || fallback.word >= best) {
                continue;
            }
            for (std::size_t at = folded.find(fallback.piece); at != std::string::npos;
                 at = folded.find(fallback.piece, at + 1)) {
                candidate(i, at);
            }
        }
    };
    if (Chars::isOwnFolding(text)) {
        search(text, [&](std::size_t at) {
            return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 ? none : static_cast<std::uint32_t>(at);
        });
        return;
    }
    std::string folded;
    std::vector<std::uint32_t> origin; // per byte of the folding: where its character starts, or none
    folded.reserve(text.size() + text.size() / 4);
    origin.reserve(folded.capacity());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = Chars::decode(text, pos);
        const std::size_t at = folded.size();
        Chars::appendFolded(folded, c);
        origin.resize(folded.size(), none);
        origin[at] = static_cast<std::uint32_t>(start);
    }
    search(folded, [&](std::size_t at) { return origin[at]; });
}

// Tries the candidate places in word order: the word's expression run from the character before
// the place (the leading boundary group takes one character, or the start of the text).
std::uint32_t WordMatcher::Prepared::verify(
    std::string_view text, std::uint32_t best, std::vector<Candidate>& candidates) const
{
    if (candidates.empty()) {
        return best;
    }
    std::sort(candidates.begin(), candidates.end());
    const icu::UnicodeString unicodeText
        = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::vector<std::int32_t> utf16At(text.size() + 1, 0);
    std::int32_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        utf16At[pos] = units;
        units += Chars::decode(text, pos) >= 0x10000 ? 2 : 1;
    }
    std::unique_ptr<icu::RegexMatcher> matcher;
    std::uint32_t matcherFor = none;
    for (const auto& [index, place] : candidates) {
        const Fallback& fallback = fallbacks_[index];
        if (fallback.word >= best) {
            break;
        }
        UErrorCode status = U_ZERO_ERROR;
        if (index != matcherFor) {
            matcher.reset(fallback.pattern->matcher(unicodeText, status));
            if (U_FAILURE(status)) {
                matcher.reset();
                matcherFor = none;
                continue;
            }
            matcher->useAnchoringBounds(false);
            matcherFor = index;
        }
        const std::int32_t at = utf16At[place];
        const std::int32_t start = at == 0 ? 0 : unicodeText.moveIndex32(at, -1);
        matcher->region(start, unicodeText.length(), status);
        if (U_SUCCESS(status) && matcher->lookingAt(status) && U_SUCCESS(status)) {
            best = fallback.word;
            break;
        }
    }
    return best;
}

std::optional<std::size_t> WordMatcher::Prepared::firstMatch(std::string_view text, bool knownValid) const
{
    if (text.empty() || wordCount_ == 0) {
        return std::nullopt;
    }
    std::string repaired;
    if (!knownValid && !Chars::isValidUtf8(text)) {
        repaired = Chars::repairedUtf8(text);
        text = repaired;
    }
    std::vector<Candidate> candidates;
    std::uint32_t best = scanRuns(text, candidates);
    if (searchesPieces_) {
        searchPieces(text, best, candidates);
    }
    best = verify(text, best, candidates);
    if (best == none) {
        return std::nullopt;
    }
    return best;
}

WordMatcher::WordMatcher() = default;

WordMatcher::WordMatcher(const std::vector<std::string>& words) : WordMatcher(words, defaultAutomatonCellLimit)
{
}

WordMatcher::WordMatcher(const std::vector<std::string>& words, std::size_t automatonCellLimit)
    : prepared_(std::make_shared<const Prepared>(words, automatonCellLimit))
{
}

std::size_t WordMatcher::size() const
{
    return prepared_ ? prepared_->wordCount() : 0;
}

std::optional<std::size_t> WordMatcher::firstMatch(std::string_view text) const
{
    return prepared_ ? prepared_->firstMatch(text, false) : std::nullopt;
}

std::optional<std::size_t> WordMatcher::firstMatchInValidText(std::string_view text) const
{
    return prepared_ ? prepared_->firstMatch(text, true) : std::nullopt;
}

} // namespace qst
