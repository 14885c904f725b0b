#include "Quellstay/Stores/AppInfo.h"

#include <QString>

#include <utility>

namespace qst {

AppInfo::AppInfo(std::string bundleId, std::optional<AppIcon> appIcon, std::string name)
    : bundleId(std::move(bundleId)),
      appIcon(std::move(appIcon)),
      name(std::move(name)),
      nameLower(QString::fromStdString(this->name).toLower().toStdString())
{
}

} // namespace qst

std::size_t std::hash<qst::AppInfo>::operator()(const qst::AppInfo& value) const noexcept
{
    return std::hash<std::string> {}(value.bundleId);
}
