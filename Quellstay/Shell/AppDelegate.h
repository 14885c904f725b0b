#pragma once

#include "QSTPlatform/UserNotificationCenter.h"
#include "QSTShared/PrivateFolder.h"

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>

#include <spdlog/sinks/sink.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qst {

class DeviceModelName;
class HostedServicesClient;
class LogHub;
class PushMessagingClientProtocol;
class PushRouter;
class RollingFileSink;
class StartupCoordinator;
class Updater;

// Drives the launch of the application once the event loop runs, and receives what the platform
// reports later (notifications, the device token of a remote-notification registration).
//
// The launch, in this order: become the notification centre's delegate; stop there in preview
// mode; fix the API environment to production; set up logging and write the start banner;
// configure the hosted services; become the push client's delegate; start the splash clip, whose
// ready action starts the start-up flow. The device's identifier comes from the keyring, which
// the start-up flow reads off the main thread (it may be locked). No URL handler is registered:
// nothing in the application opens links given to it.
//
// Main thread only.
class AppDelegate : public QObject, public UserNotificationCenterDelegate {
    Q_OBJECT
public:
    // The platform services of the launch (not owned; they must outlive the delegate).
    struct Platform {
        UserNotificationCenter& notificationCenter;
        HostedServicesClient& hostedServices;
        PushMessagingClientProtocol& pushMessaging;
        Updater& updater;
        const DeviceModelName& deviceModel;
    };

    // The sinks that logging adds to the hub: the system log and the rolling log files.
    struct Logging {
        LogHub& hub;
        spdlog::sink_ptr systemLog;
        std::shared_ptr<RollingFileSink> rollingFile;
    };

    // The variable that, set to "1" in a debug build, stops the launch after the notification
    // centre's delegate is set (views are being previewed, not the application run).
    static constexpr const char* kPreviewVariable = "XCODE_RUNNING_FOR_PREVIEWS";
#ifdef NDEBUG
    static constexpr bool kIsDebugBuild = false;
#else
    static constexpr bool kIsDebugBuild = true;
#endif
    // 46 box-drawing lines.
    static constexpr const char* kBannerSeparator = "──────────────────────────────────────────────";

    // `startupCoordinator` must outlive the delegate; delivered notifications go to `pushRouter`.
    // `honoursPreviews` is whether this build listens to the preview variable (debug builds only,
    // so that no variable can switch a shipped application's protection off).
    AppDelegate(StartupCoordinator& startupCoordinator, Platform platform, Logging logging, PushRouter& pushRouter,
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
        bool honoursPreviews = kIsDebugBuild, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the running launch; none before applicationDidFinishLaunching().
    static AppDelegate* shared();

    // True exactly when previews are honoured and the variable is "1".
    static bool isRunningForPreviews(const QProcessEnvironment& environment, bool honoursPreviews);
    bool isRunningForPreviews() const;

    StartupCoordinator& startupCoordinator()
    {
        return startupCoordinator_;
    }
    Updater& updaterController()
    {
        return platform_.updater;
    }

    // The hand-over of a remote-notification registration, installed by the main window.
    std::function<void(const QByteArray& deviceToken)> onTokenReceived;
    std::function<void(const std::string& error)> onError;

    void applicationDidFinishLaunching();
    // Adds the sinks and logs the banner. With `dataFolderProblem` (the data folder is refused) the
    // rolling log file, which lives in that folder, is left out: the log goes to the system log and
    // the error output, and says why.
    void setupLogging(const std::optional<PrivateFolder::Problem>& dataFolderProblem = std::nullopt);
    // Makes the data folder where missing, and sets both folders and everything in them to be
    // the user's alone (folders 0700, files 0600). A folder that is a link to a folder of the
    // user's elsewhere is used as it is found (PrivateFolder). Why the data folder cannot be used,
    // if it cannot: then nothing in it is touched.
    static std::optional<PrivateFolder::Problem> securePrivateFolders(
        const QString& dataFolder, const QString& configFolder);

    void didRegisterForRemoteNotifications(const QByteArray& deviceToken);
    void didFailToRegisterForRemoteNotifications(const std::string& error);
    void messagingDidReceiveRegistrationToken();

    void willPresentNotification(
        const UserNotification& notification, std::function<void(NotificationPresentationOptions)> completion) override;
    void didReceiveNotificationResponse(
        const UserNotification& notification, std::function<void()> completion) override;

private:
    // Routes in a task of its own, after the caller's completion has run.
    void routeLater(const UserNotification& notification);

    StartupCoordinator& startupCoordinator_;
    Platform platform_;
    Logging logging_;
    QProcessEnvironment environment_;
    PushRouter& pushRouter_;
    bool honoursPreviews_;
};

} // namespace qst
