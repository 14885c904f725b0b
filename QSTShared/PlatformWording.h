#pragma once

#include <string_view>

namespace qst {

// The texts a person reads that name their computer or its settings, in the words of the system
// the program is built for. Keys, event types and texts that the service relies on never come
// from here.
struct PlatformWording {
#if defined(__APPLE__)
    // Ends the default text of an application shield: "You opened 'Mail' on your Mac".
    static constexpr std::string_view thisComputer = "your Mac";
    // Where the person allows the program to read other applications' windows.
    static constexpr std::string_view accessibilitySettings = "System Settings → Privacy & Security → Accessibility";
    // The model name when the machine's model cannot be read.
    static constexpr std::string_view unknownDeviceModel = "Unknown Mac device";
#else
    static constexpr std::string_view thisComputer = "your computer";
    // Other applications' windows are read over the accessibility bus (AT-SPI), which the
    // desktop switches on with its assistive technologies.
    static constexpr std::string_view accessibilitySettings
        = "Settings → Accessibility (assistive technologies), or: gsettings set org.gnome.desktop.interface "
          "toolkit-accessibility true";
    static constexpr std::string_view unknownDeviceModel = "Unknown Linux device";
#endif
};

} // namespace qst
