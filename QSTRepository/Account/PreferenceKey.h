#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qst {

// The keys of the preferences store; each raw value is the case name and the name under which
// the value is stored.
enum class PreferenceKey {
    firstLaunch,
    screenTimeAppSelection,
    thresholdReached,
    blockMethod,
    safeWallConfiguration,
    blockerSettings,
    monitorSettings,
    customRules,
    isLimitedCapabilitiesDialogShown,
    shouldOpenParentApp,
    lastHandledEvent,
    onboardingCompleted,
    // The Safe Wall waits that have started and not yet run (Quellstay/SafeWall/PendingWait).
    safeWallPendingWaits,
    // The account of the signed-in session, as the service last confirmed it
    // (Quellstay/Common/SessionState).
    signedInAccount,
    // The log-out requests that this installation sent and that have not been carried out
    // (QSTRepository/Account/UserRepository).
    sentLogOutRequests,
};

// Every key, in case order.
inline constexpr std::array<PreferenceKey, 15> kAllPreferenceKeys {
    PreferenceKey::firstLaunch,
    PreferenceKey::screenTimeAppSelection,
    PreferenceKey::thresholdReached,
    PreferenceKey::blockMethod,
    PreferenceKey::safeWallConfiguration,
    PreferenceKey::blockerSettings,
    PreferenceKey::monitorSettings,
    PreferenceKey::customRules,
    PreferenceKey::isLimitedCapabilitiesDialogShown,
    PreferenceKey::shouldOpenParentApp,
    PreferenceKey::lastHandledEvent,
    PreferenceKey::onboardingCompleted,
    PreferenceKey::safeWallPendingWaits,
    PreferenceKey::signedInAccount,
    PreferenceKey::sentLogOutRequests,
};

std::string_view preferenceKeyRawValue(PreferenceKey key);

// The key whose raw value is exactly `text`, or nothing.
std::optional<PreferenceKey> preferenceKeyFromRawValue(std::string_view text);

} // namespace qst
