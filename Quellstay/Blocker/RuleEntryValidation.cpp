#include "Quellstay/Blocker/RuleEntryValidation.h"

#include <QString>

namespace qst {

namespace {

bool isRefused(char32_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == ' ' || c == '"' || c == '\'' || c == '`' || c == '<'
        || c == '>' || c == '\\' || QChar::isSpace(c);
}

bool isHostCharacter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || (c >= 0x80 && QChar::isLetterOrNumber(c));
}

bool isHostName(const std::u32string& host)
{
    if (host.empty() || host.size() > 253) {
        return false;
    }
    std::size_t labelStart = 0;
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            const std::size_t length = i - labelStart;
            if (length == 0 || length > 63 || host[labelStart] == '-' || host[i - 1] == '-') {
                return false;
            }
            labelStart = i + 1;
        } else if (!isHostCharacter(host[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> RuleEntryValidation::website(std::string_view text)
{
    QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toLower();
    const qsizetype scheme = value.indexOf(QStringLiteral("://"));
    if (scheme >= 0) {
        value = value.mid(scheme + 3);
    }
    const std::u32string characters = value.toStdU32String();
    if (characters.empty()) {
        return std::nullopt;
    }
    for (const char32_t c : characters) {
        if (isRefused(c)) {
            return std::nullopt;
        }
    }
    const std::size_t slash = characters.find(U'/');
    if (!isHostName(characters.substr(0, slash))) {
        return std::nullopt;
    }
    return value.toStdString();
}

std::optional<std::string> RuleEntryValidation::keyword(std::string_view text)
{
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    const std::u32string characters = value.toStdU32String();
    if (characters.empty() || characters.size() > maxKeywordLength) {
        return std::nullopt;
    }
    for (const char32_t c : characters) {
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
            return std::nullopt;
        }
    }
    return value.toStdString();
}

} // namespace qst
