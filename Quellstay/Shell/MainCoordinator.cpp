#include "Quellstay/Shell/MainCoordinator.h"

#include "QSTToolKit/PersonInput.h"
#include "Quellstay/Common/PermissionStore.h"
#include "Quellstay/Main/MainWindowContent.h"

#include <QTimer>

namespace qst {

MainCoordinator::MainCoordinator(std::unique_ptr<WindowHost> window, ShellViewFactory& views, Members members,
    ActiveViewRecorder setActiveView, MainWindowContent* mainContent)
    : window_(std::move(window)),
      views_(views),
      members_(members),
      setActiveView_(std::move(setActiveView)),
      mainContent_(mainContent)
{
}

void MainCoordinator::start(const PersonRequest& asked)
{
    // Asked afresh: Accessibility may have been switched off since it was last read (before a
    // log-out, say), and the main window is only for a session that the engine can protect.
    members_.permissionsStore.refreshAXPermission();
    if (members_.permissionsStore.isAXPermissionTrusted()
        && members_.permissionsStore.isAppleScriptPermissionsTrusted()) {
        showMainWindow(asked);
        return;
    }
    showPermissionsWindow(asked);
}

void MainCoordinator::showPermissionsWindow(const PersonRequest& asked)
{
    members_.permissionsStore.refreshAXPermission();
    // The main window takes the permissions page's place in the same window, once the page's
    // handler that asks for it has returned.
    window_->show(views_.permissionsPage([this] {
        QTimer::singleShot(0, &lifetime_, [this, next = PersonInput::current()] { showMainWindow(next); });
    }),
        asked);
    setActiveView_(QSTActiveView::permissionView);
}

void MainCoordinator::showMainWindow(const PersonRequest& asked)
{
    if (mainContent_) {
        if (window_->show(mainContent_->page(), asked)) {
            mainContent_->contentDidAppear();
        }
    } else {
        window_->show(views_.mainPage(), asked);
    }
    setActiveView_(QSTActiveView::mainView);
}

void MainCoordinator::startFromPage()
{
    QTimer::singleShot(0, &lifetime_, [this, asked = PersonInput::current()] { start(asked); });
}

void MainCoordinator::closeWindow()
{
    window_->close();
}

} // namespace qst
