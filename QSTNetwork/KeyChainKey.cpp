#include "QSTNetwork/KeyChainKey.h"

namespace qst {

std::string_view keyChainKeyRawValue(KeyChainKey key)
{
    switch (key) {
    case KeyChainKey::accessToken:
        return "accessToken";
    case KeyChainKey::deviceId:
        return "deviceId";
    case KeyChainKey::firstLaunch:
        return "firstLaunch";
    case KeyChainKey::shouldTrackChangeScreen:
        return "shouldTrackChangeScreen";
    }
    return {};
}

std::optional<KeyChainKey> keyChainKeyFromRawValue(std::string_view text)
{
    for (const auto key : { KeyChainKey::accessToken, KeyChainKey::deviceId, KeyChainKey::firstLaunch,
             KeyChainKey::shouldTrackChangeScreen }) {
        if (keyChainKeyRawValue(key) == text) {
            return key;
        }
    }
    return std::nullopt;
}

} // namespace qst
