#include "QSTShared/SecretRedactor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace qst {

namespace {

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Characters of a bearer credential or of a base64url segment (RFC 6750 b64token).
bool isTokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+'
        || c == '/' || c == '=';
}

bool isBase64UrlChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// The position of `word` in `text` at or after `from`, compared without case; npos when absent.
std::size_t findNoCase(std::string_view text, std::string_view word, std::size_t from)
{
    if (word.size() > text.size()) {
        return std::string_view::npos;
    }
    for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; j < word.size(); ++j) {
            if (lower(text[i + j]) != word[j]) {
                same = false;
                break;
            }
        }
        if (same) {
            return i;
        }
    }
    return std::string_view::npos;
}

// "Bearer abc.def" -> "Bearer <redacted>".
bool maskBearer(std::string& text)
{
    bool changed = false;
    std::size_t at = 0;
    while ((at = findNoCase(text, "bearer", at)) != std::string::npos) {
        std::size_t start = at + 6;
        std::size_t cursor = start;
        while (cursor < text.size() && isSpace(text[cursor])) {
            ++cursor;
        }
        if (cursor == start || cursor >= text.size() || !isTokenChar(text[cursor])
            || text.compare(cursor, SecretRedactor::kMask.size(), SecretRedactor::kMask) == 0) {
            at = start;
            continue;
        }
        std::size_t end = cursor;
        while (end < text.size() && isTokenChar(text[end])) {
            ++end;
        }
        text.replace(cursor, end - cursor, SecretRedactor::kMask);
        changed = true;
        at = cursor + SecretRedactor::kMask.size();
    }
    return changed;
}

// Three base64url segments of which the first starts with "eyJ" (a JSON header): a JWT.
bool maskJwt(std::string& text)
{
    bool changed = false;
    std::size_t at = 0;
    while ((at = text.find("eyJ", at)) != std::string::npos) {
        if (at > 0 && isBase64UrlChar(text[at - 1])) {
            at += 3;
            continue;
        }
        std::size_t cursor = at;
        int dots = 0;
        while (cursor < text.size() && (isBase64UrlChar(text[cursor]) || text[cursor] == '.')) {
            if (text[cursor] == '.') {
                ++dots;
            }
            ++cursor;
        }
        if (dots >= 2) {
            text.replace(at, cursor - at, SecretRedactor::kMask);
            changed = true;
            at += SecretRedactor::kMask.size();
        } else {
            at = cursor;
        }
    }
    return changed;
}

// `"accessToken": "abc"`, `token=abc`, `password: abc`, `device-id: abc` -> the value masked. The
// device identifier goes with requests as a credential does and names the user's machine.
bool maskKeyedValues(std::string& text)
{
    static constexpr std::array<std::string_view, 8> keys { "token", "password", "secret", "authorization", "deviceid",
        "device-id", "device_id", "device id" };
    bool changed = false;
    for (const std::string_view key : keys) {
        std::size_t at = 0;
        while ((at = findNoCase(text, key, at)) != std::string::npos) {
            std::size_t cursor = at + key.size();
            // The rest of the key's name ("token_type", "tokens") is part of another word.
            if (cursor < text.size()
                && (std::isalnum(static_cast<unsigned char>(text[cursor])) || text[cursor] == '_')) {
                at = cursor;
                continue;
            }
            if (cursor < text.size() && (text[cursor] == '"' || text[cursor] == '\'')) {
                ++cursor;
            }
            while (cursor < text.size() && isSpace(text[cursor])) {
                ++cursor;
            }
            if (cursor >= text.size() || (text[cursor] != ':' && text[cursor] != '=')) {
                at = at + key.size();
                continue;
            }
            ++cursor;
            while (cursor < text.size() && isSpace(text[cursor])) {
                ++cursor;
            }
            char quote = 0;
            if (cursor < text.size() && (text[cursor] == '"' || text[cursor] == '\'')) {
                quote = text[cursor];
                ++cursor;
            }
            std::size_t end = cursor;
            if (quote != 0) {
                while (end < text.size() && text[end] != quote) {
                    end += text[end] == '\\' && end + 1 < text.size() ? 2 : 1;
                }
                end = std::min(end, text.size());
            } else if (key == "authorization") {
                // A header value runs to the end of the line.
                while (end < text.size() && text[end] != '\n' && text[end] != '\r' && text[end] != ',') {
                    ++end;
                }
            } else {
                while (end < text.size() && !isSpace(text[end]) && text[end] != ',' && text[end] != '&'
                    && text[end] != ';' && text[end] != '}' && text[end] != ']' && text[end] != '\n') {
                    ++end;
                }
            }
            // "Bearer xyz", "Basic xyz": the scheme stays, the credential goes.
            if (key == "authorization") {
                std::size_t scheme = cursor;
                while (scheme < end && std::isalpha(static_cast<unsigned char>(text[scheme]))) {
                    ++scheme;
                }
                if (scheme > cursor && scheme < end && isSpace(text[scheme])) {
                    cursor = scheme;
                    while (cursor < end && isSpace(text[cursor])) {
                        ++cursor;
                    }
                }
            }
            const std::string_view value(text.data() + cursor, end - cursor);
            // null and Booleans are no secrets; an already masked value stays.
            const bool plain = value.empty() || value == SecretRedactor::kMask || value == "null" || value == "true"
                || value == "false";
            if (!plain) {
                text.replace(cursor, end - cursor, SecretRedactor::kMask);
                changed = true;
                end = cursor + SecretRedactor::kMask.size();
            }
            at = end;
        }
    }
    return changed;
}

// The secrets registered by the process, with how often each was registered.
struct Registry {
    std::shared_mutex mutex;
    std::map<std::string, int> secrets;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// Replaces every occurrence of `secret` with the mask.
bool maskExact(std::string& text, const std::string& secret)
{
    bool changed = false;
    std::size_t at = 0;
    while ((at = text.find(secret, at)) != std::string::npos) {
        text.replace(at, secret.size(), SecretRedactor::kMask);
        at += SecretRedactor::kMask.size();
        changed = true;
    }
    return changed;
}

// Masks the registered secrets, the longest first, so that a secret that holds another one is
// masked whole.
bool maskRegistered(std::string& text)
{
    Registry& known = registry();
    std::vector<const std::string*> secrets;
    const std::shared_lock lock(known.mutex);
    if (known.secrets.empty()) {
        return false;
    }
    secrets.reserve(known.secrets.size());
    for (const auto& [secret, count] : known.secrets) {
        secrets.push_back(&secret);
    }
    std::sort(secrets.begin(), secrets.end(),
        [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
    bool changed = false;
    for (const std::string* secret : secrets) {
        changed = maskExact(text, *secret) || changed;
    }
    return changed;
}

} // namespace

void SecretRedactor::registerSecret(const std::string& secret)
{
    if (secret.size() < kMinimumSecretLength) {
        return;
    }
    Registry& known = registry();
    const std::unique_lock lock(known.mutex);
    ++known.secrets[secret];
}

void SecretRedactor::forgetSecret(const std::string& secret)
{
    Registry& known = registry();
    const std::unique_lock lock(known.mutex);
    const auto found = known.secrets.find(secret);
    if (found != known.secrets.end() && --found->second <= 0) {
        known.secrets.erase(found);
    }
}

bool SecretRedactor::redact(std::string& text)
{
    bool changed = maskRegistered(text);
    changed = maskBearer(text) || changed;
    changed = maskJwt(text) || changed;
    changed = maskKeyedValues(text) || changed;
    return changed;
}

bool SecretRedactor::redact(std::string& text, const std::vector<std::string>& knownSecrets)
{
    bool changed = false;
    for (const std::string& secret : knownSecrets) {
        if (!secret.empty()) {
            changed = maskExact(text, secret) || changed;
        }
    }
    return redact(text) || changed;
}

std::string SecretRedactor::redacted(std::string_view text, const std::vector<std::string>& knownSecrets)
{
    std::string copy(text);
    redact(copy, knownSecrets);
    return copy;
}

} // namespace qst
