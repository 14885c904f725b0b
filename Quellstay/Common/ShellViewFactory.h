#pragma once

#include "Quellstay/Common/ShellPage.h"

#include <functional>

namespace qst {

class AuthViewModel;

// The pages of the sign-in and main coordinators' windows.
class ShellViewFactory {
public:
    // The sizes of the pages, in device-independent pixels.
    static constexpr QSize kWelcomeSize { 720, 480 };
    static constexpr QSize kPermissionsSize { 720, 480 };
    static constexpr QSize kMainSize { 720, 530 };

    // The windows' titles.
    static constexpr const char* kWelcomeTitle = "Welcome to Quellstay";
    static constexpr const char* kSignInTitle = "Sign in to Quellstay";
    static constexpr const char* kPermissionsTitle = "Quellstay permissions";
    static constexpr const char* kMainTitle = "Quellstay";

    virtual ~ShellViewFactory() = default;

    // `onSignInTapped` runs when the user asks for the sign-in form.
    virtual ShellPage welcomePage(std::function<void()> onSignInTapped) = 0;
    // The form over `viewModel`, which outlives the page.
    virtual ShellPage signInPage(AuthViewModel& viewModel) = 0;
    // `onNext` runs when the user has granted what the page asks for.
    virtual ShellPage permissionsPage(std::function<void()> onNext) = 0;
    virtual ShellPage mainPage() = 0;
};

} // namespace qst
