#include "QSTShared/LogTextEscaper.h"

#include <cstddef>
#include <cstdint>

namespace qst {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendHex(std::string& out, std::uint32_t value)
{
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
}

// The length of the valid UTF-8 sequence at `i` (and its code point), or 0 when the bytes there
// are not one: overlong forms, surrogates and code points above U+10FFFF are not.
std::size_t sequenceAt(std::string_view text, std::size_t i, std::uint32_t& codePoint)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

std::string LogTextEscaper::escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t codePoint = 0;
        const std::size_t length = sequenceAt(text, i, codePoint);
        if (length == 0) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (codePoint == '\n') {
            out += "\\n";
        } else if (codePoint == '\r') {
            out += "\\r";
        } else if (codePoint == '\t') {
            out += "\\t";
        } else if (codePoint < 0x20 || codePoint == 0x7F) {
            out += "\\x";
            appendHex(out, codePoint);
        } else if (codePoint >= 0x80 && codePoint <= 0x9F) {
            out += "\\u{";
            appendHex(out, codePoint);
            out += '}';
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

bool LogTextEscaper::escape(std::string& text)
{
    // Most messages need nothing: they are left untouched without a copy.
    bool clean = true;
    for (std::size_t i = 0; i < text.size() && clean;) {
        std::uint32_t codePoint = 0;
        const std::size_t length = sequenceAt(text, i, codePoint);
        clean = length != 0 && codePoint >= 0x20 && codePoint != 0x7F && !(codePoint >= 0x80 && codePoint <= 0x9F);
        i += length;
    }
    if (clean) {
        return false;
    }
    text = escaped(text);
    return true;
}

} // namespace qst
