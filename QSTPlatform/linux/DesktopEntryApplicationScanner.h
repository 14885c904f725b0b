#pragma once

#include "QSTPlatform/InstalledApplicationScanner.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qst {

// The installed applications of the XDG desktop entries (DesktopEntryIndex): every listed
// application entry, with its desktop-file id, its name and the icon that the icon theme gives
// for it (none when it names none or the file cannot be found or read).
class DesktopEntryApplicationScanner final : public InstalledApplicationScanner {
public:
    // The session's application and icon directories, read at each scan. The icon theme is the
    // one the desktop uses (read here, on the main thread).
    DesktopEntryApplicationScanner();
    // Fixed directories and theme.
    DesktopEntryApplicationScanner(
        QStringList applicationDirectories, QStringList iconBaseDirectories, QString themeName);

    std::vector<InstalledApplication> scan(std::stop_token stop) const override;

private:
    std::optional<QStringList> applicationDirectories_;
    std::optional<QStringList> iconBaseDirectories_;
    QString themeName_;
};

} // namespace qst
