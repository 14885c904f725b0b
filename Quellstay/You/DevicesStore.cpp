#include "Quellstay/You/DevicesStore.h"

#include "QSTRepository/Account/DevicesRepositoryProtocol.h"

#include <QPointer>

namespace qst {

DevicesStore::DevicesStore(DevicesRepositoryProtocol& repository, SettingsLoader loadSettings, QObject* parent)
    : QObject(parent), repository_(repository), loadSettings_(std::move(loadSettings))
{
}

QCoro::Task<void> DevicesStore::reload()
{
    QPointer<DevicesStore> self(this);
    ++runningLoads_;
    setLoading(true);
    std::exception_ptr failure;
    try {
        std::vector<DeviceModel> devices = co_await repository_.fetchOwnDevices();
        if (!self) {
            co_return;
        }
        devices_ = std::move(devices);
        emit devicesChanged();
        if (loadSettings_) {
            const DeviceSettings settings = co_await loadSettings_();
            if (!self) {
                co_return;
            }
            deviceSettings_ = settings;
            emit deviceSettingsChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Overlapping loads: the flag stays up until the last one ends.
    if (--runningLoads_ == 0) {
        setLoading(false);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void DevicesStore::clear()
{
    devices_.clear();
    emit devicesChanged();
    deviceSettings_.reset();
    emit deviceSettingsChanged();
}

void DevicesStore::setLoading(bool isLoading)
{
    isLoading_ = isLoading;
    emit isLoadingChanged(isLoading);
}

} // namespace qst
