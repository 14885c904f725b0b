#pragma once

#include "Quellstay/Shell/ShellViewFactory.h"

namespace qst {

// Plain pages that name their window, at the window's size, standing in for the screens that are
// not built yet. The permissions page has no control: its `onNext` is never run.
class PlaceholderViewFactory final : public ShellViewFactory {
public:
    static constexpr const char* kWelcomeTitle = "Welcome to Quellstay";
    static constexpr const char* kSignInTitle = "Sign in to Quellstay";
    static constexpr const char* kPermissionsTitle = "Quellstay permissions";
    static constexpr const char* kMainTitle = "Quellstay";

    static QUrl placeholderPageUrl();

    ShellPage welcomePage() override;
    ShellPage signInPage() override;
    ShellPage permissionsPage(std::function<void()> onNext) override;
    ShellPage mainPage() override;

    static ShellPage placeholder(const char* title, QSize size);
};

} // namespace qst
