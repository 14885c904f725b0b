#pragma once

#include "QSTPlatform/DeviceModelName.h"

#include <QString>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qst {

// The model name from the firmware's description of the machine: the DMI product name, or on
// machines without DMI the device tree's model. The first file that gives a name wins; its text
// is cut at its first NUL and line end, and must be UTF-8. Otherwise DeviceModelName::kUnknown.
class LinuxDeviceModelName final : public DeviceModelName {
public:
    static constexpr const char* kDmiProductName = "/sys/class/dmi/id/product_name";
    static constexpr const char* kDeviceTreeModel = "/proc/device-tree/model";

    // Reads the files at `paths`, in order (tests give files of their own).
    explicit LinuxDeviceModelName(std::vector<QString> paths = { kDmiProductName, kDeviceTreeModel });

    std::string modelName() const override;

    // The name a file's bytes give, or no value when they give none.
    static std::optional<std::string> nameFromBytes(const QByteArray& bytes);

private:
    std::vector<QString> paths_;
    mutable std::once_flag once_;
    mutable std::string name_;
};

} // namespace qst
