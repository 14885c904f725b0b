#pragma once

#include <optional>
#include <string_view>

namespace qst {

// The keys of the keychain items; each case's raw value is its name.
enum class KeyChainKey { accessToken, deviceId, firstLaunch, shouldTrackChangeScreen };

std::string_view keyChainKeyRawValue(KeyChainKey key);

// The key whose raw value is exactly `text`; no value for any other text.
std::optional<KeyChainKey> keyChainKeyFromRawValue(std::string_view text);

} // namespace qst
