#include "QSTPlatform/linux/DesktopEntryApplicationScanner.h"

#include "QSTPlatform/linux/DesktopEntryIndex.h"
#include "QSTPlatform/linux/IconThemeLookup.h"

#include <QIcon>
#include <QImageReader>

#include <utility>

namespace qst {

namespace {

// Icons are kept at list size: a theme that only has huge pictures is read scaled down.
constexpr int kLargestIconSide = 2 * IconThemeLookup::kWantedSize;

std::optional<QImage> loadIcon(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kLargestIconSide || size.height() > kLargestIconSide)) {
        reader.setScaledSize(size.scaled(kLargestIconSide, kLargestIconSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

} // namespace

DesktopEntryApplicationScanner::DesktopEntryApplicationScanner() : themeName_(QIcon::themeName())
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
    const DesktopEntryIndex index(
        applicationDirectories_ ? *applicationDirectories_ : DesktopEntryIndex::applicationDirectories(), stop);
    const IconThemeLookup icons(
        themeName_, iconBaseDirectories_ ? *iconBaseDirectories_ : IconThemeLookup::defaultBaseDirectories());

    std::vector<InstalledApplication> applications;
    for (const DesktopEntry& entry : index.listedApplications()) {
        if (stop.stop_requested()) {
            break;
        }
        InstalledApplication application { entry.id, entry.name, std::nullopt };
        if (const auto file = icons.find(entry.icon)) {
            application.icon = loadIcon(*file);
        }
        applications.push_back(std::move(application));
    }
    return applications;
}

} // namespace qst
