#include "QSTRepository/Account/DevicesURLs.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/LazyURL.h"

namespace qst {

std::string DevicesURLs::ownDevices()
{
    static const LazyURL entry("/v1/devices/list/own");
    return entry.text();
}

std::optional<std::string> DevicesURLs::inactiveDevice(std::string_view deviceId)
{
    auto text = endpointWithSegments("/v1/devices/", { deviceId });
    if (text) {
        *text += "/inactive";
    }
    return text;
}

std::optional<std::string> DevicesURLs::device(std::string_view deviceId)
{
    return endpointWithSegments("/v1/devices/", { deviceId });
}

} // namespace qst
