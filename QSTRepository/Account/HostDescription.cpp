#include "QSTRepository/Account/HostDescription.h"

#include <QByteArray>
#include <QTimeZone>

#include <unistd.h>

namespace qst {

HostDescription HostDescription::completed() const
{
    HostDescription result = *this;
    if (!result.modelName) {
        result.modelName = [] { return std::string(kUnknownModelName); };
    }
    if (!result.physicalMemory) {
        result.physicalMemory = &HostDescription::systemPhysicalMemory;
    }
    if (!result.timeZoneId) {
        result.timeZoneId = &HostDescription::systemTimeZoneId;
    }
    return result;
}

std::uint64_t HostDescription::systemPhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::string HostDescription::systemTimeZoneId()
{
    return QTimeZone::systemTimeZoneId().toStdString();
}

} // namespace qst
