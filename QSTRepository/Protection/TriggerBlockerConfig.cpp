#include "QSTRepository/Protection/TriggerBlockerConfig.h"

namespace qst {

void from_json(const Json& json, TriggerBlockerConfig::AppsAndWebsites& value)
{
    value.monitoring = optional<std::string>(json, "monitoring");
    value.blocking = optional<std::string>(json, "blocking");
    value.blockerData = optional<std::string>(json, "blockerData");
}

void to_json(Json& json, const TriggerBlockerConfig::AppsAndWebsites& value)
{
    json = JsonWriter()
               .put("monitoring", value.monitoring)
               .put("blocking", value.blocking)
               .put("blockerData", value.blockerData)
               .take();
}

void from_json(const Json& json, TriggerBlockerConfig::DefaultBlockers& value)
{
    using Entry = TriggerBlockerConfig::AppsAndWebsites;
    value.words = optional<Entry>(json, "words");
    value.appsAndWebsites = optional<Entry>(json, "appsAndWebsites");
    value.uninstallProtection = optional<Entry>(json, "uninstallProtection");
    value.deviceRestartProtection = optional<Entry>(json, "deviceRestartProtection");
}

void to_json(Json& json, const TriggerBlockerConfig::DefaultBlockers& value)
{
    json = JsonWriter()
               .put("words", value.words)
               .put("appsAndWebsites", value.appsAndWebsites)
               .put("uninstallProtection", value.uninstallProtection)
               .put("deviceRestartProtection", value.deviceRestartProtection)
               .take();
}

void from_json(const Json& json, TriggerBlockerConfig::SafeWall& value)
{
    value.primaryPartner = optional<std::string>(json, "primaryPartner");
    value.unlockRule = required<std::string>(json, "unlockRule");
    value.waitTime = required<std::int64_t>(json, "waitTime");
}

void to_json(Json& json, const TriggerBlockerConfig::SafeWall& value)
{
    json = JsonWriter()
               .put("primaryPartner", value.primaryPartner)
               .put("unlockRule", value.unlockRule)
               .put("waitTime", value.waitTime)
               .take();
}

void from_json(const Json& json, TriggerBlockerConfig::Deactivated& value)
{
    value.blocking = optional<std::string>(json, "blocking");
    value.monitoring = optional<std::string>(json, "monitoring");
}

void to_json(Json& json, const TriggerBlockerConfig::Deactivated& value)
{
    json = JsonWriter().put("blocking", value.blocking).put("monitoring", value.monitoring).take();
}

void from_json(const Json& json, TriggerBlockerConfig::Blocking& value)
{
    value.pausedTill = optional<std::string>(json, "pausedTill");
    value.pausedTimes = optional<std::int64_t>(json, "pausedTimes");
}

void to_json(Json& json, const TriggerBlockerConfig::Blocking& value)
{
    json = JsonWriter().put("pausedTill", value.pausedTill).put("pausedTimes", value.pausedTimes).take();
}

void from_json(const Json& json, TriggerBlockerConfig::Monitoring& value)
{
    value.pausedTill = optional<std::string>(json, "pausedTill");
    value.pausedTimes = optional<std::int64_t>(json, "pausedTimes");
}

void to_json(Json& json, const TriggerBlockerConfig::Monitoring& value)
{
    json = JsonWriter().put("pausedTill", value.pausedTill).put("pausedTimes", value.pausedTimes).take();
}

void from_json(const Json& json, TriggerBlockerConfig::Pause& value)
{
    value.blocking = optional<TriggerBlockerConfig::Blocking>(json, "blocking");
    value.monitoring = optional<TriggerBlockerConfig::Monitoring>(json, "monitoring");
}

void to_json(Json& json, const TriggerBlockerConfig::Pause& value)
{
    json = JsonWriter().put("blocking", value.blocking).put("monitoring", value.monitoring).take();
}

void from_json(const Json& json, TriggerBlockerConfig& value)
{
    value.user = optional<std::string>(json, "user");
    value.defaultBlockers = optional<TriggerBlockerConfig::DefaultBlockers>(json, "defaultBlockers");
    value.safeWall = optional<TriggerBlockerConfig::SafeWall>(json, "safeWall");
    value.deactivated = optional<TriggerBlockerConfig::Deactivated>(json, "deactivated");
    value.pause = optional<TriggerBlockerConfig::Pause>(json, "pause");
}

void to_json(Json& json, const TriggerBlockerConfig& value)
{
    json = JsonWriter()
               .put("user", value.user)
               .put("defaultBlockers", value.defaultBlockers)
               .put("safeWall", value.safeWall)
               .put("deactivated", value.deactivated)
               .put("pause", value.pause)
               .take();
}

} // namespace qst
