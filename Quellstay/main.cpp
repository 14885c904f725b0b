// The Quellstay application: a tray icon, a splash, and the windows of the start-up flow.

#include "QSTNetwork/SecretServiceItemStore.h"
#include "QSTPlatform/linux/AccessibilityBusJoin.h"
#include "QSTPlatform/linux/DownloadPageUpdater.h"
#include "QSTPlatform/linux/JsonHostedServicesClient.h"
#include "QSTPlatform/linux/LinuxDeviceModelName.h"
#include "QSTPlatform/linux/LinuxPushMessagingClient.h"
#include "QSTPlatform/linux/LinuxUserNotificationCenter.h"
#include "QSTPlatform/linux/UnixSignalWatcher.h"
#include "QSTShared/AllocatorSettings.h"
#include "QSTShared/DataFolder.h"
#include "QSTShared/Log.h"
#include "QSTShared/LogHub.h"
#include "QSTShared/RollingFileSink.h"
#include "QSTShared/SystemLogSink.h"
#include "QSTToolKit/AccessibleApplication.h"
#include "QSTToolKit/PersonInput.h"
#include "QSTToolKit/PushRouter.h"
#include "Quellstay/Shell/AppDelegate.h"
#include "Quellstay/Shell/QmlEngineSetup.h"
#include "Quellstay/Shell/SharedQmlEngine.h"
#include "Quellstay/Shell/ShellStartupFactory.h"
#include "Quellstay/Shell/SingleInstance.h"
#include "Quellstay/Shell/StartupCoordinator.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <optional>

namespace {

// How a start ended: its exit status, and whether the application ran (a start that hands over to
// the one running, or finds its data folder in use, ends before it touches the log).
struct Run {
    int status = 0;
    bool ran = false;
};

// A termination signal taken: when it arrived, by the clock of the log's records (the main thread
// may have been busy meanwhile).
void logQuitSignal(int signalNumber, const QDateTime& arrival)
{
    QST_LOG_INFO("Signal {} received: quitting (it arrived at {})", signalNumber,
        arrival.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

// A quit taken before the start made anything that has to be taken down in order.
Run quitUnstarted()
{
    QST_LOG_INFO("Quellstay quits");
    return { 0, true };
}

// The application, from its QApplication on; on return everything it made has gone, and the
// threads it waits for at its end with it.
Run runApplication(int argc, char** argv)
{
    using namespace qst;

    // A quit asked for while the libraries were loaded: the application is not even made.
    if (const std::optional<int> held = UnixSignalWatcher::takeHeld({ SIGTERM, SIGINT, SIGHUP })) {
        logQuitSignal(*held, QDateTime::currentDateTime());
        return quitUnstarted();
    }

    // Flat pages and a painted splash: the software scene graph draws them without loading a GL
    // driver into the process.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Raster only: otherwise Qt may make an OpenGL context for the widgets, and the GL driver then
    // stays in memory for the life of the process.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);

    // Widgets for the tray icon's menu.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellstay"));
    QApplication::setDesktopFileName(QStringLiteral("quellstay"));
    // The application lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The tray icon's menu, where the application draws it, is on the accessibility bus while it
    // shows, as its windows are.
    AccessibleApplication::install();

    // SIGTERM (the session ends, a service manager stops it), SIGINT and SIGHUP end the event
    // loop, so that everything is taken down in order and the logs are written out. One that came
    // while the application was made, or comes while the start is still going, is read between
    // the start's steps: what the start has not done yet is not done first.
    UnixSignalWatcher terminations({ SIGTERM, SIGINT, SIGHUP });
    bool quitAsked = false;
    // Until it is made, there is no start to stop.
    QPointer<StartupCoordinator> starting;
    QObject::connect(&terminations, &UnixSignalWatcher::received, &application,
        [&quitAsked, &starting](int signalNumber, const QDateTime& arrival) {
            logQuitSignal(signalNumber, arrival);
            quitAsked = true;
            // What is left of the start does not run first.
            if (starting) {
                starting->stopStarting();
            }
            QCoreApplication::quit();
        });
    // Whether a quit was asked for, with a signal that came and was not read yet read now.
    const auto quitWaits = [&terminations, &quitAsked] {
        terminations.readWaiting();
        return quitAsked;
    };
    if (quitWaits()) {
        return quitUnstarted();
    }

    // One application per data folder: a second start of the same data folder asks the first for
    // its window and ends, or ends at once where the first runs in another session, before it
    // touches the log, the usage history, the report queue or the keyring. A start of another
    // data folder runs beside them.
    const QString dataFolder = DataFolder::path();
    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), dataFolder);
    switch (instance.claim()) {
    case SingleInstance::Claim::primary:
    case SingleInstance::Claim::unguarded:
        break;
    case SingleInstance::Claim::handedOver:
        return {};
    case SingleInstance::Claim::handOverFailed:
        qWarning("Quellstay is already running but did not answer");
        return { 1 };
    case SingleInstance::Claim::dataInUse:
        qWarning("Quellstay is already running with the data folder %s in another session; this start ends "
                 "without touching it",
            qPrintable(dataFolder));
        return { 1 };
    }

    // The interface is on the accessibility bus while its switch is on, even when the switch is
    // turned on after the start (by "Grant permission", say).
    AccessibilityBusJoin accessibilityBus;

    // Made when a window opens and let go when the last one closes: in the tray, no QML runs.
    SharedQmlEngine engines([](QQmlEngine& engine) { setUpQmlEngine(engine); });

    LinuxPushMessagingClient pushMessaging;
    LinuxDeviceModelName deviceModel;
    ShellStartupFactory factory(engines, pushMessaging, deviceModel);
    StartupCoordinator startupCoordinator(factory);
    starting = &startupCoordinator;

    LinuxUserNotificationCenter notificationCenter;
    JsonHostedServicesClient hostedServices;
    DownloadPageUpdater updater;
    AppDelegate delegate(startupCoordinator,
        AppDelegate::Platform { notificationCenter, hostedServices, pushMessaging, updater, deviceModel },
        AppDelegate::Logging { LogHub::shared(), SystemLogSink::shared(), std::make_shared<RollingFileSink>() },
        PushRouter::shared());

    // A second start is the person asking for the window: it comes to the front with the focus.
    QObject::connect(&instance, &SingleInstance::showRequested, &startupCoordinator,
        [&startupCoordinator] { startupCoordinator.reopenActiveView(PersonInput::arrivingNow()); });

    // The launch runs once the event loop is up, unless a quit came first: then neither runs.
    QTimer::singleShot(0, &delegate, [&delegate, &quitWaits] {
        if (!quitWaits()) {
            delegate.applicationDidFinishLaunching();
        }
    });
    const int status = quitWaits() ? 0 : QApplication::exec();
    QST_LOG_INFO("Quellstay quits");
    // A keyring that does not answer holds up no quit: what still waits for it (a sign-in's save,
    // a read of the start) is given up, as the scan of the installed applications is.
    SecretServiceItemStore::giveUpAtQuit();
    // Windows closed just before the end go now, and with the last of them the engine.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LogHub::shared().flush();
    return { status, true };
}

} // namespace

int main(int argc, char** argv)
{
    using namespace qst;

    // A termination signal that comes before its watcher is made (while the libraries and the
    // X connection are set up, on a busy machine for a second or more) waits for the start to
    // take it, between two of its steps.
    UnixSignalWatcher::holdUntilWatched({ SIGTERM, SIGINT, SIGHUP });

    settleAllocatorForLongLife();
    const Run run = runApplication(argc, argv);
    if (run.ran) {
        // The application and everything it waited for have gone: the quit ends with this record,
        // what comes after it is the runtime's own exit.
        QST_LOG_INFO("Quellstay has quit");
        LogHub::shared().flush();
    }
    return run.status;
}
