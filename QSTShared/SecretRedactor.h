#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qst {

// Masks credentials in text that is about to leave the process as a log record or a printed
// line: bearer credentials ("Bearer <token>"), JSON Web Tokens, and the values that follow a
// key naming a token, a password or the device identifier ("accessToken":"...", token=...,
// password: ..., "deviceId":"...", device-id: ...). Callers that
// know a secret (the access token they just read) pass it too, so that it is masked wherever it
// stands.
//
// The patterns cannot know every form a secret may take (after a line break, in escaped JSON, in
// a plain sentence). So the secrets that the process holds are registered as well: every exact
// occurrence of a registered secret is masked in every text, whatever surrounds it. Thread-safe.
class SecretRedactor {
public:
    static constexpr std::string_view kMask = "<redacted>";
    // Shorter texts are not registered: masking them would mask ordinary words.
    static constexpr std::size_t kMinimumSecretLength = 8;

    // Masks every exact occurrence of `secret` from now on. Registrations are counted: a secret
    // stays masked until it has been forgotten as often as it was registered.
    static void registerSecret(const std::string& secret);
    static void forgetSecret(const std::string& secret);

    // Masks in place; true when anything was masked.
    static bool redact(std::string& text);
    static bool redact(std::string& text, const std::vector<std::string>& knownSecrets);

    // A copy of `text` with its secrets masked.
    static std::string redacted(std::string_view text, const std::vector<std::string>& knownSecrets = {});
};

} // namespace qst
