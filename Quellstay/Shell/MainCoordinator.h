#pragma once

#include "Quellstay/Common/ShellViewFactory.h"
#include "Quellstay/Shell/QSTActiveView.h"
#include "Quellstay/Shell/WindowHost.h"

#include <QObject>

#include <functional>
#include <memory>

namespace qst {

class AuthenticationRepositoryProtocol;
class BlockActionNavigationFlow;
class BlockerConfigStore;
class ConfigureSafeWallViewModel;
class MainWindowContent;
class PermissionStore;
class SafeWallConfigStore;
class SafeWallRepositoryProtocol;
class UserRepositoryProtocol;

// Owner of the window that a signed-in user with completed onboarding works in: the permissions
// page (720 x 480) while a permission is missing, the main window (720 x 530) once both are
// granted. Every show puts a fresh page into the window; the view models keep their state. Main
// thread only.
class MainCoordinator {
public:
    using ActiveViewRecorder = std::function<void(QSTActiveView)>;

    // What the window's pages are made from; all must outlive the coordinator.
    struct Members {
        BlockerConfigStore& blockerStore;
        SafeWallConfigStore& safeWallConfigStore;
        PermissionStore& permissionsStore;
        UserRepositoryProtocol& userRepository;
        AuthenticationRepositoryProtocol& authRepository;
        SafeWallRepositoryProtocol& safeWallRepository;
        ConfigureSafeWallViewModel& configureSafeWallViewModel;
        BlockActionNavigationFlow& blockActionNavigationFlow;
    };

    // With `mainContent` the main window shows it; without, the view factory's main page.
    MainCoordinator(std::unique_ptr<WindowHost> window, ShellViewFactory& views, Members members,
        ActiveViewRecorder setActiveView, MainWindowContent* mainContent = nullptr);

    // The main window when both Accessibility and Automation are granted (Accessibility read
    // again now), the permissions page otherwise; for the person when they asked for it (`asked`,
    // as WindowHost::show says).
    void start(const PersonRequest& asked = {});
    // start(), once the handler of the page that asks for it has returned, as the request that
    // asked (PersonInput::current()): the way back to protection from the main window.
    void startFromPage();
    // Puts the permissions page into the window (shown as WindowHost::show says) and records
    // permissionView. When the user finishes the page the main window opens in the same window, as
    // the request that finished it.
    void showPermissionsWindow(const PersonRequest& asked = {});
    // Puts a fresh main page into the window (shown as WindowHost::show says), lets the main
    // content know it is on screen and records mainView.
    void showMainWindow(const PersonRequest& asked = {});
    // Closes the window (log-out); the next show makes it again.
    void closeWindow();

    WindowHost& window() { return *window_; }
    const Members& members() const { return members_; }

private:
    std::unique_ptr<WindowHost> window_;
    ShellViewFactory& views_;
    Members members_;
    ActiveViewRecorder setActiveView_;
    MainWindowContent* mainContent_;
    // Ends what the coordinator deferred when it goes.
    QObject lifetime_;
};

} // namespace qst
