#include "QSTRepository/Protection/BlockerURLs.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/LazyURL.h"

namespace qst {

std::string BlockerURLs::configsURL()
{
    static const LazyURL entry("/trigger-blocker/configs");
    return entry.text();
}

std::string BlockerURLs::triggerWordsURL()
{
    static const LazyURL entry("/triggerWords/blocking");
    return entry.text();
}

std::string BlockerURLs::safeWordsURL()
{
    static const LazyURL entry("/safeWords/nonBlockingWords");
    return entry.text();
}

std::string BlockerURLs::customWordsURL()
{
    static const LazyURL entry("/triggerWords/custom/new");
    return entry.text();
}

std::optional<std::string> BlockerURLs::deactivateURL(std::string_view segment)
{
    return endpointWithSegments("/trigger-blocker/deactivate/", { segment });
}

std::optional<std::string> BlockerURLs::defaultTriggerURL(std::string_view id)
{
    return endpointWithSegments("/trigger-blocker/default/trigger/", { id });
}

std::optional<std::string> BlockerURLs::defaultURL(std::string_view segment)
{
    return endpointWithSegments("/trigger-blocker/default/", { segment });
}

} // namespace qst
