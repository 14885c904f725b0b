#include "Quellstay/You/DeviceSettingsAPIClient.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClientProtocol.h"

namespace qst {

DeviceSettingsAPIClient::DeviceSettingsAPIClient(NetworkClientProtocol& client) : client_(client)
{
}

QCoro::Task<DeviceSettings> DeviceSettingsAPIClient::fetchDeviceSettings()
{
    static const LazyURL entry(path);
    const QUrl url = requireEndpointUrl(entry.text());
    const QByteArray answer = co_await client_.get(url, true, false);
    co_return decodeJson<DeviceSettings>(answer);
}

} // namespace qst
