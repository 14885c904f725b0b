#pragma once

#include "Quellstay/Common/PlaceholderViewFactory.h"
#include "Quellstay/SignIn/UrlOpener.h"

#include <QPointer>

#include <memory>

namespace qst {

class PermissionsManager;
class PermissionsViewModel;
class WelcomeViewModel;

// The pages of the signed-out road and of the permissions window: the welcome page, the sign-in
// form and the permissions page, each over a view model that lives while its page is shown. The
// main page is the placeholder (the main coordinator shows its own content). Main thread only.
class SignInViewFactory final : public ShellViewFactory {
public:
    static QUrl welcomePageUrl();
    static QUrl signInPageUrl();
    static QUrl permissionsPageUrl();

    explicit SignInViewFactory(UrlOpener openUrl = systemUrlOpener());
    ~SignInViewFactory() override;

    // The manager the permissions page shows; it must outlive the factory's pages.
    void setPermissionsManager(PermissionsManager* manager) { permissions_ = manager; }

    ShellPage welcomePage(std::function<void()> onSignInTapped) override;
    ShellPage signInPage(AuthViewModel& viewModel) override;
    ShellPage permissionsPage(std::function<void()> onNext) override;
    ShellPage mainPage() override;

    WelcomeViewModel* welcomeViewModel() const { return welcome_.get(); }
    PermissionsViewModel* permissionsViewModel() const { return permissionsPage_.get(); }

private:
    UrlOpener openUrl_;
    PermissionsManager* permissions_ = nullptr;
    PlaceholderViewFactory placeholders_;
    std::unique_ptr<WelcomeViewModel> welcome_;
    std::unique_ptr<PermissionsViewModel> permissionsPage_;
};

} // namespace qst
