#include "QSTRepository/Account/DeviceManagementURLs.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/LazyURL.h"

namespace qst {

std::string DeviceManagementURLs::configuration()
{
    static const LazyURL entry("/trigger-blocker/configs");
    return entry.text();
}

std::string DeviceManagementURLs::interventions()
{
    static const LazyURL entry("/intervention");
    return entry.text();
}

std::string DeviceManagementURLs::deactivateBlocking()
{
    return *endpointWithSegments("/trigger-blocker/deactivate/blocking", {});
}

std::string DeviceManagementURLs::deactivateMonitoring()
{
    return *endpointWithSegments("/trigger-blocker/deactivate/monitoring", {});
}

std::string DeviceManagementURLs::defaultTriggerWords()
{
    return *endpointWithSegments("/trigger-blocker/default/trigger/words", {});
}

std::optional<std::string> DeviceManagementURLs::defaultTrigger(std::string_view triggerId)
{
    return endpointWithSegments("/trigger-blocker/default/trigger/", { triggerId });
}

std::optional<std::string> DeviceManagementURLs::defaultBlocker(std::string_view name)
{
    return endpointWithSegments("/trigger-blocker/default/", { name });
}

} // namespace qst
