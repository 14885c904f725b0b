#include "QSTRepository/Protection/TriggerBlocksURLs.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/LazyURL.h"

namespace qst {

std::string TriggerBlocksURLs::addTriggerBlockURL()
{
    static const LazyURL entry("/trigger-blocks/add-trigger-block");
    return entry.text();
}

std::string TriggerBlocksURLs::editTriggerBlockURL()
{
    static const LazyURL entry("/trigger-blocks/edit-trigger-block");
    return entry.text();
}

std::string TriggerBlocksURLs::userTriggerBlocksURL()
{
    static const LazyURL entry("/trigger-blocks/user-trigger-blocks");
    return entry.text();
}

std::optional<std::string> TriggerBlocksURLs::triggerBlockURL(std::string_view id)
{
    return endpointWithSegments("/trigger-blocks/", { id });
}

std::optional<std::string> TriggerBlocksURLs::customURL(
    std::string_view category, std::string_view triggerBlockId, std::string_view triggerId)
{
    return endpointWithSegments("/trigger-blocker/custom/", { category, triggerBlockId, triggerId });
}

std::optional<std::string> TriggerBlocksURLs::customTriggerStatusURL(
    std::string_view category, std::string_view triggerBlockId, std::string_view triggerId)
{
    return endpointWithSegments("/trigger-blocker/custom/trigger/", { category, triggerBlockId, triggerId });
}

} // namespace qst
