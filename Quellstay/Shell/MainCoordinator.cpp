#include "Quellstay/Shell/MainCoordinator.h"

#include "Quellstay/Shell/PermissionStore.h"

namespace qst {

MainCoordinator::MainCoordinator(std::unique_ptr<WindowHost> window, ShellViewFactory& views, Members members,
    std::function<void()> restartObserving, ActiveViewRecorder setActiveView)
    : window_(std::move(window)),
      views_(views),
      members_(members),
      restartObserving_(std::move(restartObserving)),
      setActiveView_(std::move(setActiveView))
{
}

void MainCoordinator::start()
{
    if (members_.permissionsStore.isAXPermissionTrusted()
        && members_.permissionsStore.isAppleScriptPermissionsTrusted()) {
        showMainWindow();
        return;
    }
    showPermissionsWindow();
}

void MainCoordinator::showPermissionsWindow()
{
    window_->show(views_.permissionsPage([this] {
        window_->close();
        showMainWindow();
    }));
    setActiveView_(QSTActiveView::permissionView);
}

void MainCoordinator::showMainWindow()
{
    window_->show(views_.mainPage());
    if (restartObserving_) {
        restartObserving_();
    }
    setActiveView_(QSTActiveView::mainView);
    window_->raise();
}

void MainCoordinator::closeWindow()
{
    window_->close();
}

} // namespace qst
