#pragma once

#include "QSTShared/Json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qst {

// The account's Safe Wall configuration: the gate in front of every change that weakens
// protection. The unlock rule and the wait time can change on a value; its id and primary partner
// are fixed once it is made.
class SafeWallConfig {
public:
    enum class UnlockRule { timePassed, partnerApprove, selfAccountable };

    SafeWallConfig() = default;
    SafeWallConfig(std::optional<std::string> id, UnlockRule unlockRule, std::optional<std::int64_t> waitTime,
        std::optional<std::string> primaryPartner);

    // The service's identifier of the configuration ("_id").
    const std::optional<std::string>& id() const noexcept { return id_; }
    // The id of the primary accountability partner.
    const std::optional<std::string>& primaryPartner() const noexcept { return primaryPartner_; }

    UnlockRule unlockRule = UnlockRule::timePassed;
    std::optional<std::int64_t> waitTime; // minutes

    bool operator==(const SafeWallConfig&) const = default;

private:
    std::optional<std::string> id_;
    std::optional<std::string> primaryPartner_;
};

template <> struct JsonEnumTraits<SafeWallConfig::UnlockRule> {
    static constexpr std::string_view name = "SafeWallConfig.UnlockRule";
    static constexpr std::array cases {
        std::pair { SafeWallConfig::UnlockRule::timePassed, std::string_view("timePassed") },
        std::pair { SafeWallConfig::UnlockRule::partnerApprove, std::string_view("partnerApprove") },
        std::pair { SafeWallConfig::UnlockRule::selfAccountable, std::string_view("selfAccountable") },
    };
};

// Keys "_id", "unlockRule", "primaryPartner", "waitTime"; only the unlock rule is required.
void from_json(const Json& json, SafeWallConfig& value);
void to_json(Json& json, const SafeWallConfig& value);

} // namespace qst

template <> struct std::hash<qst::SafeWallConfig> {
    std::size_t operator()(const qst::SafeWallConfig& value) const noexcept;
};
