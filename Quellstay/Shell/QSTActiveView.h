#pragma once

#include <string_view>

namespace qst {

// The screen on display, as the coordinators record it. "Show" in the tray menu brings it back.
enum class QSTActiveView {
    splashView,
    welcomeView,
    authView,
    permissionView,
    mainView,
};

// The case name ("splashView"...), for logs and tests.
constexpr std::string_view activeViewName(QSTActiveView view)
{
    switch (view) {
    case QSTActiveView::splashView:
        return "splashView";
    case QSTActiveView::welcomeView:
        return "welcomeView";
    case QSTActiveView::authView:
        return "authView";
    case QSTActiveView::permissionView:
        return "permissionView";
    case QSTActiveView::mainView:
        return "mainView";
    }
    return "unknown";
}

} // namespace qst
