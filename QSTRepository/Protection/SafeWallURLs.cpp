#include "QSTRepository/Protection/SafeWallURLs.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/LazyURL.h"

namespace qst {

std::string SafeWallURLs::configs()
{
    static const LazyURL entry("/trigger-blocker/configs");
    return entry.text();
}

std::string SafeWallURLs::partnerAlert()
{
    static const LazyURL entry("/partner-alert");
    return entry.text();
}

std::optional<std::string> SafeWallURLs::primaryPartner(std::string_view partnerId)
{
    return endpointWithSegments("/trigger-blocker/primaryPartner/", { partnerId });
}

} // namespace qst
