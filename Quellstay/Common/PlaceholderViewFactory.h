#pragma once

#include "Quellstay/Common/ShellViewFactory.h"

namespace qst {

// Plain pages that name their window, at the window's size, standing in for the screens that are
// not built yet. The permissions page has no control: its `onNext` is never run.
class PlaceholderViewFactory final : public ShellViewFactory {
public:
    static QUrl placeholderPageUrl();

    ShellPage welcomePage(std::function<void()> onSignInTapped) override;
    ShellPage signInPage(AuthViewModel& viewModel) override;
    ShellPage permissionsPage(std::function<void()> onNext) override;
    ShellPage mainPage() override;

    static ShellPage placeholder(const char* title, QSize size);
};

} // namespace qst
