#include "QSTRepository/Account/PreferenceKey.h"

namespace qst {

std::string_view preferenceKeyRawValue(PreferenceKey key)
{
    switch (key) {
    case PreferenceKey::firstLaunch:
        return "firstLaunch";
    case PreferenceKey::screenTimeAppSelection:
        return "screenTimeAppSelection";
    case PreferenceKey::thresholdReached:
        return "thresholdReached";
    case PreferenceKey::blockMethod:
        return "blockMethod";
    case PreferenceKey::safeWallConfiguration:
        return "safeWallConfiguration";
    case PreferenceKey::blockerSettings:
        return "blockerSettings";
    case PreferenceKey::monitorSettings:
        return "monitorSettings";
    case PreferenceKey::customRules:
        return "customRules";
    case PreferenceKey::isLimitedCapabilitiesDialogShown:
        return "isLimitedCapabilitiesDialogShown";
    case PreferenceKey::shouldOpenParentApp:
        return "shouldOpenParentApp";
    case PreferenceKey::lastHandledEvent:
        return "lastHandledEvent";
    case PreferenceKey::onboardingCompleted:
        return "onboardingCompleted";
    case PreferenceKey::safeWallPendingWaits:
        return "safeWallPendingWaits";
    case PreferenceKey::signedInAccount:
        return "signedInAccount";
    case PreferenceKey::sentLogOutRequests:
        return "sentLogOutRequests";
    }
    return {};
}

std::optional<PreferenceKey> preferenceKeyFromRawValue(std::string_view text)
{
    for (const auto key : kAllPreferenceKeys) {
        if (preferenceKeyRawValue(key) == text) {
            return key;
        }
    }
    return std::nullopt;
}

} // namespace qst
