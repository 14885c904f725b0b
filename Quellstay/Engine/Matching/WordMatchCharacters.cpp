#include "Quellstay/Engine/Matching/WordMatchCharacters.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qst {

namespace {

bool isAsciiAlnum(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

// The word characters of \b: [\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\u200c\u200d], the set ICU's
// regular expressions use when they are not asked for Unicode word boundaries.
const icu::UnicodeSet& wordCharacters()
{
    static const icu::UnicodeSet set = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet made(icu::UnicodeString(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]"), status);
        made.freeze();
        return made;
    }();
    return set;
}

// The characters whose full case folding is not the character itself. Changes_When_Casefolded
// alone does not say it: it compares decomposed forms, so a precomposed letter such as U+01F0,
// which folds to its decomposition, is not in it. Such letters have a canonical decomposition,
// so the set is found among the two properties' characters.
const icu::UnicodeSet& changedByFolding()
{
    static const icu::UnicodeSet set = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeSet candidates(
            icu::UnicodeString(u"[[:Changes_When_Casefolded:][:NFD_Quick_Check=No:]]"), status);
        icu::UnicodeSet made;
        for (int32_t r = 0; r < candidates.getRangeCount(); ++r) {
            for (UChar32 c = candidates.getRangeStart(r); c <= candidates.getRangeEnd(r); ++c) {
                icu::UnicodeString folded(c);
                if (folded.foldCase(U_FOLD_CASE_DEFAULT) != icu::UnicodeString(c)) {
                    made.add(c);
                }
            }
        }
        made.freeze();
        return made;
    }();
    return set;
}

// Whether 16 bytes are all ASCII, and with noCapitals none of them from 'A' to 'Z'.
bool sixteenPlainAscii(const unsigned char* at, bool noCapitals)
{
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i flagged = v;
    if (noCapitals) {
        // Shifted so that 'A' becomes -128, a capital compares below -128 + 26.
        const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - 'A')));
        flagged = _mm_or_si128(flagged, _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26))));
    }
    return _mm_movemask_epi8(flagged) == 0;
#else
    for (int i = 0; i < 16; ++i) {
        if (at[i] >= 0x80 || (noCapitals && at[i] >= 'A' && at[i] <= 'Z')) {
            return false;
        }
    }
    return true;
#endif
}

} // namespace

bool WordMatchCharacters::isValidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Sixteen, then eight ASCII bytes at a time while they last.
        if (i + 16 <= size && sixteenPlainAscii(bytes + i, false)) {
            i += 16;
            continue;
        }
        if (i + 8 <= size) {
            std::uint64_t block;
            std::memcpy(&block, bytes + i, 8);
            if ((block & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) {
                low = 0xA0;
            } else if (lead == 0xED) {
                high = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        if (i + length > size) {
            return false;
        }
        if (bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::string WordMatchCharacters::repairedUtf8(std::string_view text)
{
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toUTF8String(out);
    return out;
}

char32_t WordMatchCharacters::decode(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    const auto at
        = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[pos + k]) & 0x3F); };
    char32_t c;
    if (lead < 0xE0) {
        c = (static_cast<char32_t>(lead & 0x1F) << 6) | at(1);
        pos += 2;
    } else if (lead < 0xF0) {
        c = (static_cast<char32_t>(lead & 0x0F) << 12) | (at(1) << 6) | at(2);
        pos += 3;
    } else {
        c = (static_cast<char32_t>(lead & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
        pos += 4;
    }
    return c;
}

char32_t WordMatchCharacters::decodeBefore(std::string_view text, std::size_t& pos)
{
    std::size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    std::size_t next = start;
    const char32_t c = decode(text, next);
    pos = start;
    return c;
}

void WordMatchCharacters::append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool WordMatchCharacters::isWhiteSpace(char32_t c)
{
    if (c < 0x80) {
        return c == U' ' || (c >= 0x09 && c <= 0x0D);
    }
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool WordMatchCharacters::isDecimalDigit(char32_t c)
{
    if (c < 0x80) {
        return c >= U'0' && c <= U'9';
    }
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool WordMatchCharacters::isWordCharacter(char32_t c)
{
    if (c < 0x80) {
        return isAsciiAlnum(c) || c == U'_';
    }
    return wordCharacters().contains(static_cast<UChar32>(c));
}

bool WordMatchCharacters::isBoundaryTransparent(char32_t c)
{
    if (c < 0x80) {
        return false;
    }
    const auto cp = static_cast<UChar32>(c);
    return u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND) || u_charType(cp) == U_FORMAT_CHAR;
}

bool WordMatchCharacters::isCaselessAsciiAlnum(char32_t c)
{
    return isAsciiAlnum(c) || c == 0x017F || c == 0x212A;
}

bool WordMatchCharacters::isPhraseSeparator(char32_t c)
{
    return c == U'-' || c == U'_' || c == U'+' || isWhiteSpace(c);
}

std::string_view WordMatchCharacters::asciiFolding(char32_t c)
{
    static constexpr std::array<std::string_view, 128> ascii = [] {
        std::array<std::string_view, 128> table {};
        constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
        constexpr std::string_view digits = "0123456789";
        for (std::size_t i = 0; i < 26; ++i) {
            table['a' + i] = letters.substr(i, 1);
            table['A' + i] = letters.substr(i, 1);
        }
        for (std::size_t i = 0; i < 10; ++i) {
            table['0' + i] = digits.substr(i, 1);
        }
        return table;
    }();
    if (c < 0x80) {
        return ascii[c];
    }
    switch (c) {
    case 0x00DF: // sharp s
    case 0x1E9E: // capital sharp s
        return "ss";
    case 0x017F: // long s
        return "s";
    case 0x212A: // Kelvin sign
        return "k";
    case 0xFB00:
        return "ff";
    case 0xFB01:
        return "fi";
    case 0xFB02:
        return "fl";
    case 0xFB03:
        return "ffi";
    case 0xFB04:
        return "ffl";
    case 0xFB05:
    case 0xFB06:
        return "st";
    default:
        return {};
    }
}

bool WordMatchCharacters::isOwnFolding(std::string_view text)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (pos + 16 <= text.size() && sixteenPlainAscii(bytes + pos, true)) {
            pos += 16;
            continue;
        }
        if (pos + 8 <= text.size()) {
            std::uint64_t block;
            std::memcpy(&block, bytes + pos, 8);
            // All ASCII, and no byte from 'A' to 'Z': the high bit of (byte + 0x3F) is set from
            // 'A' upwards, that of (byte + 0x25) from '[' upwards.
            if ((block & (ones * 0x80)) == 0
                && (((block + ones * 0x3F) & ~(block + ones * 0x25)) & (ones * 0x80)) == 0) {
                pos += 8;
                continue;
            }
        }
        const unsigned char byte = bytes[pos];
        if (byte < 0x80) {
            if (byte >= 'A' && byte <= 'Z') {
                return false;
            }
            ++pos;
            continue;
        }
        if (changedByFolding().contains(static_cast<UChar32>(decode(text, pos)))) {
            return false;
        }
    }
    return true;
}

void WordMatchCharacters::appendFolded(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c >= U'A' && c <= U'Z' ? c + 32 : c));
        return;
    }
    const auto cp = static_cast<UChar32>(c);
    if (!changedByFolding().contains(cp)) {
        append(out, c);
        return;
    }
    UChar source[2];
    int32_t sourceLength = 0;
    UBool error = false;
    U16_APPEND(source, sourceLength, 2, cp, error);
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(folded, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status) || error) {
        append(out, c);
        return;
    }
    for (int32_t i = 0; i < length;) {
        UChar32 unit;
        U16_NEXT(folded, i, length, unit);
        append(out, static_cast<char32_t>(unit));
    }
}

void WordMatchCharacters::appendLowercase(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c >= U'A' && c <= U'Z' ? c + 32 : c));
        return;
    }
    // The one unconditional lowercase mapping of more than one character; the only conditional
    // one of the root locale (final sigma) needs a cased letter before it, which a character on
    // its own does not have.
    if (c == 0x0130) {
        out.append("i\xCC\x87");
        return;
    }
    append(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
}

bool WordMatchCharacters::isGraphemePrepend(char32_t c)
{
    return c >= 0x80 && u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND;
}

bool WordMatchCharacters::extendsGraphemeBefore(char32_t c)
{
    if (c < 0x80) {
        return false;
    }
    switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_EXTEND:
    case U_GCB_ZWJ:
    case U_GCB_SPACING_MARK:
    case U_GCB_E_MODIFIER:
        return true;
    default:
        return false;
    }
}

} // namespace qst
