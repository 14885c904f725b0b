#include "QSTPlatform/linux/DesktopEntryApplicationScanner.h"

#include "QSTPlatform/linux/DesktopEntryIndex.h"
#include "QSTPlatform/linux/IconThemeLookup.h"

#include <QIcon>

#include <utility>

namespace qst {

DesktopEntryApplicationScanner::DesktopEntryApplicationScanner()
    : source_(DesktopEntrySource::session()), themeName_(QIcon::themeName())
{
}

DesktopEntryApplicationScanner::DesktopEntryApplicationScanner(
    QStringList applicationDirectories, QStringList iconBaseDirectories, QString themeName)
    : applicationDirectories_(std::move(applicationDirectories)),
      iconBaseDirectories_(std::move(iconBaseDirectories)),
      themeName_(std::move(themeName))
{
}

std::vector<InstalledApplication> DesktopEntryApplicationScanner::scan(std::stop_token stop) const
{
    const std::shared_ptr<const DesktopEntryIndex> index
        = source_ ? source_->entries(stop) : std::make_shared<const DesktopEntryIndex>(applicationDirectories_, stop);
    if (!index) {
        return {};
    }
    const IconThemeLookup icons(
        themeName_, iconBaseDirectories_ ? *iconBaseDirectories_ : IconThemeLookup::defaultBaseDirectories());

    std::vector<InstalledApplication> applications;
    for (const DesktopEntry& entry : index->listedApplications()) {
        if (stop.stop_requested()) {
            break;
        }
        InstalledApplication application { entry.id, entry.name, std::nullopt };
        if (auto file = icons.find(entry.icon)) {
            application.icon = AppIcon(std::move(*file));
        }
        applications.push_back(std::move(application));
    }
    return applications;
}

} // namespace qst
