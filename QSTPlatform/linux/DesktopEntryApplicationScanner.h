#pragma once

#include "QSTPlatform/InstalledApplicationScanner.h"
#include "QSTPlatform/linux/DesktopEntrySource.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qst {

// The installed applications of the XDG desktop entries (DesktopEntryIndex): every listed
// application entry, with its desktop-file id, its name and the file of the icon that the icon
// theme gives for it (none when it names none or no file is found).
//
// The entries come from a DesktopEntrySource: a scan takes them as last read, reading them first
// when nobody has (or waiting for whoever reads them).
class DesktopEntryApplicationScanner final : public InstalledApplicationScanner {
public:
    // The entries of the session's folders (DesktopEntrySource::session(), shared with the naming
    // of running applications) and its icon directories. The icon theme is the one the desktop
    // uses (read here, on the main thread).
    DesktopEntryApplicationScanner();
    // Fixed directories and theme, read at each scan.
    DesktopEntryApplicationScanner(
        QStringList applicationDirectories, QStringList iconBaseDirectories, QString themeName);

    std::vector<InstalledApplication> scan(std::stop_token stop) const override;

private:
    std::shared_ptr<DesktopEntrySource> source_;
    QStringList applicationDirectories_;
    std::optional<QStringList> iconBaseDirectories_;
    QString themeName_;
};

} // namespace qst
