#pragma once

#include "QSTNetwork/ApiEnv.h"
#include "QSTNetwork/Bundle.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace qst {

// The application's icon in the system tray and its menu: the version line, "Check for
// updates...", "Show", a separator and "Quit". The icon is monochrome, dark on light panels and
// light on dark ones, and follows the desktop's palette. The manager knows nothing of windows or
// updates: the coordinator hands it the two actions.
//
// Without a system tray (no tray host on the desktop) it says so once in the log and runs the
// show action, so that the application is never out of reach; the icon still docks when a tray
// appears later. Main thread only; needs a QApplication.
class QSTStatusBarManager : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // The tray as the desktop offers it; tests replace what the desktop would decide.
    struct Desktop {
        std::function<bool()> isTrayAvailable;
        // Ends the application (the event loop).
        std::function<void()> quit;
    };
    static Desktop systemDesktop();

    QSTStatusBarManager(Action onShowMainWindowAction, Action onCheckForUpdateAction, Desktop desktop = systemDesktop(),
        const Bundle& bundle = Bundle::main(), QObject* parent = nullptr);
    ~QSTStatusBarManager() override;

    QSystemTrayIcon* statusBarItem() const { return statusBarItem_.get(); }
    QMenu* menu() const { return menu_.get(); }

    // "Quellstay " + the version text + " " + the environment's word: "Quellstay 2.1 (57) Prod".
    static QString versionLine(const Bundle& bundle, ApiEnv env);
    // The tray icon for a dark panel (a light mark) or a light one (a dark mark).
    static QIcon trayIcon(bool darkPanel);
    // Whether the desktop's palette is dark.
    static bool prefersDarkPanel();

    // The menu's actions. Only the person sets them off (a click or key in the menu, or the panel
    // that shows the menu itself telling of a click over D-Bus): what they open answers the person.
    void appBuildNumberItemPressed();
    void checkForUpdateItemPressed();
    void onShowMainWindowItemPressed();
    void quitAppMenuItemPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Closes the application's showing of the menu, where it is open.
    void closeMenu();

    Action onShowMainWindowAction_;
    Action onCheckForUpdateAction_;
    Desktop desktop_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> statusBarItem_;
};

} // namespace qst
