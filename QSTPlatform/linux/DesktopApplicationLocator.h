#pragma once

#include "QSTPlatform/ApplicationLocator.h"

namespace qst {

// On Linux an application's identifier is the id of its desktop entry: the application "org.gnome.TextEditor" is
// installed when "org.gnome.TextEditor.desktop" lies in one of the XDG applications folders.
class DesktopApplicationLocator final : public ApplicationLocator {
public:
    std::optional<QString> applicationLocation(const QString& bundleIdentifier) const override;
};

} // namespace qst
