#include "QSTNetwork/KeychainRepositoryProtocol.h"

#include <QUuid>

namespace qst {

KeychainRepositoryProtocol::DeviceIdRead KeychainRepositoryProtocol::establishDeviceId()
{
    std::string deviceId = getDeviceId();
    if (!deviceId.empty()) {
        return { DeviceIdRead::Status::found, std::move(deviceId) };
    }
    deviceId = makeDeviceId();
    saveDeviceId(deviceId);
    return { DeviceIdRead::Status::made, std::move(deviceId) };
}

std::shared_ptr<void> KeychainRepositoryProtocol::watchKeyring(std::function<void()>)
{
    return nullptr;
}

std::string KeychainRepositoryProtocol::makeDeviceId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

} // namespace qst
