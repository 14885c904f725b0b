#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qst {

// Masks credentials in text that is about to leave the process as a log record or a printed
// line: bearer credentials ("Bearer <token>"), JSON Web Tokens, and the values that follow a
// key naming a token or a password ("accessToken":"...", token=..., password: ...). Callers that
// know a secret (the access token they just read) pass it too, so that it is masked wherever it
// stands.
class SecretRedactor {
public:
    static constexpr std::string_view kMask = "<redacted>";

    // Masks in place; true when anything was masked.
    static bool redact(std::string& text);
    static bool redact(std::string& text, const std::vector<std::string>& knownSecrets);

    // A copy of `text` with its secrets masked.
    static std::string redacted(std::string_view text, const std::vector<std::string>& knownSecrets = {});
};

} // namespace qst
