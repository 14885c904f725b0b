#include "Quellstay/Shell/QSTStatusBarManager.h"

#include "Quellstay/Shell/AccessibleMenu.h"

#include "QSTNetwork/NetworkClient.h"
#include "QSTShared/Log.h"
#include "QSTToolKit/PersonInput.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

namespace qst {

QSTStatusBarManager::Desktop QSTStatusBarManager::systemDesktop()
{
    return Desktop { [] { return QSystemTrayIcon::isSystemTrayAvailable(); }, [] { QCoreApplication::quit(); } };
}

QSTStatusBarManager::QSTStatusBarManager(Action onShowMainWindowAction, Action onCheckForUpdateAction, Desktop desktop,
    const Bundle& bundle, QObject* parent)
    : QObject(parent),
      onShowMainWindowAction_(std::move(onShowMainWindowAction)),
      onCheckForUpdateAction_(std::move(onCheckForUpdateAction)),
      desktop_(std::move(desktop)),
      menu_(std::make_unique<QMenu>())
{
    // Read by a screen reader as the application's menu, whose item under the keys alone has the
    // focus.
    AccessibleMenu::install();
    menu_->setTitle(QStringLiteral("Quellstay"));
    QAction* version = menu_->addAction(QIcon::fromTheme(QStringLiteral("security-high")),
        versionLine(bundle, NetworkClient::apiEnv()), this, &QSTStatusBarManager::appBuildNumberItemPressed);
    version->setObjectName(QStringLiteral("versionItem"));
    QAction* update = menu_->addAction(QIcon::fromTheme(QStringLiteral("system-software-update")),
        QStringLiteral("Check for updates..."), this, &QSTStatusBarManager::checkForUpdateItemPressed);
    update->setObjectName(QStringLiteral("checkForUpdatesItem"));
    QAction* show = menu_->addAction(QIcon::fromTheme(QStringLiteral("view-visible")), QStringLiteral("Show"), this,
        &QSTStatusBarManager::onShowMainWindowItemPressed);
    show->setObjectName(QStringLiteral("showItem"));
    menu_->addSeparator();
    QAction* quit = menu_->addAction(QStringLiteral("Quit"), this, &QSTStatusBarManager::quitAppMenuItemPressed);
    quit->setObjectName(QStringLiteral("quitItem"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    statusBarItem_ = std::make_unique<QSystemTrayIcon>(trayIcon(prefersDarkPanel()));
    statusBarItem_->setToolTip(QStringLiteral("Quellstay"));
    statusBarItem_->setContextMenu(menu_.get());
    // A click on the icon opens the menu, as a right click does. A tray that docks the icon
    // (XEmbed) says where it lies; a panel that draws it itself (StatusNotifierItem) says only that
    // it was clicked, where the pointer is.
    connect(statusBarItem_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger) {
            return;
        }
        const PersonInput::Scope asked(PersonInput::arrivingNow());
        const QRect icon = statusBarItem_->geometry();
        menu_->popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
    });
    statusBarItem_->show();
    if (qApp) {
        qApp->installEventFilter(this);
    }

    if (!desktop_.isTrayAvailable()) {
        QST_LOG_WARNING(
            "⚠️ No system tray on this desktop: the window of the active screen stays on screen instead");
        if (onShowMainWindowAction_) {
            onShowMainWindowAction_();
        }
    }
}

QSTStatusBarManager::~QSTStatusBarManager()
{
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

QString QSTStatusBarManager::versionLine(const Bundle& bundle, ApiEnv env)
{
    return QStringLiteral("Quellstay ") + QString::fromStdString(bundle.versionString()) + QLatin1Char(' ')
        + QString::fromStdString(apiEnvDisplayName(env));
}

QIcon QSTStatusBarManager::trayIcon(bool darkPanel)
{
    const QString variant = darkPanel ? QStringLiteral("dark") : QStringLiteral("light");
    QIcon icon;
    for (const int size : { 22, 32, 64 }) {
        icon.addFile(
            QStringLiteral(":/Resources/images/tray/quellstay-%1-%2.png").arg(variant).arg(size), QSize(size, size));
    }
    return icon;
}

bool QSTStatusBarManager::prefersDarkPanel()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void QSTStatusBarManager::appBuildNumberItemPressed()
{
}

void QSTStatusBarManager::checkForUpdateItemPressed()
{
    const PersonInput::Scope asked(PersonInput::arrivingNow());
    closeMenu();
    if (onCheckForUpdateAction_) {
        onCheckForUpdateAction_();
    }
}

void QSTStatusBarManager::onShowMainWindowItemPressed()
{
    const PersonInput::Scope asked(PersonInput::arrivingNow());
    closeMenu();
    if (onShowMainWindowAction_) {
        onShowMainWindowAction_();
    }
}

void QSTStatusBarManager::quitAppMenuItemPressed()
{
    desktop_.quit();
}

void QSTStatusBarManager::closeMenu()
{
    // Chosen in the menu that a panel draws itself, while the application's own showing of the
    // menu is open (a click on the icon opened it): it closes as it does when chosen there, and
    // gives back the pointer and the keys it holds.
    if (menu_->isVisible()) {
        menu_->hide();
    }
}

bool QSTStatusBarManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        statusBarItem_->setIcon(trayIcon(prefersDarkPanel()));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qst
