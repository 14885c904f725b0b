#include "Quellstay/Shell/AppDelegate.h"

#include "QSTNetwork/ApiEnv.h"
#include "QSTNetwork/Bundle.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTPlatform/DeviceModelName.h"
#include "QSTPlatform/HostedServicesClient.h"
#include "QSTPlatform/SplashPlayer.h"
#include "QSTRepository/Account/AuthenticationRepository.h"
#include "QSTRepository/Account/PushMessagingClientProtocol.h"
#include "QSTShared/DataFolder.h"
#include "QSTShared/Log.h"
#include "QSTShared/LogHub.h"
#include "QSTShared/PrivateFolder.h"
#include "QSTShared/RollingFileSink.h"
#include "QSTShared/SharedStrings.h"
#include "QSTToolKit/PushRouter.h"
#include "Quellstay/Shell/SplashViewModel.h"
#include "Quellstay/Shell/StartupCoordinator.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QTimeZone>
#include <QWindow>

#include <spdlog/sinks/stdout_sinks.h>

namespace qst {

namespace {

AppDelegate* sharedDelegate = nullptr;

} // namespace

AppDelegate::AppDelegate(StartupCoordinator& startupCoordinator, Platform platform, Logging logging,
    PushRouter& pushRouter, QProcessEnvironment environment, bool honoursPreviews, QObject* parent)
    : QObject(parent),
      startupCoordinator_(startupCoordinator),
      platform_(platform),
      logging_(std::move(logging)),
      environment_(std::move(environment)),
      pushRouter_(pushRouter),
      honoursPreviews_(honoursPreviews)
{
    startupCoordinator_.setUpdater(&platform_.updater);
}

AppDelegate::~AppDelegate()
{
    if (sharedDelegate == this) {
        sharedDelegate = nullptr;
    }
    platform_.notificationCenter.setDelegate(nullptr);
    platform_.pushMessaging.setRegistrationTokenHandler(nullptr);
}

AppDelegate* AppDelegate::shared()
{
    return sharedDelegate;
}

bool AppDelegate::isRunningForPreviews(const QProcessEnvironment& environment, bool honoursPreviews)
{
    return honoursPreviews && environment.value(QString::fromLatin1(kPreviewVariable)) == QLatin1String("1");
}

bool AppDelegate::isRunningForPreviews() const
{
    return isRunningForPreviews(environment_, honoursPreviews_);
}

void AppDelegate::applicationDidFinishLaunching()
{
    sharedDelegate = this;
    platform_.notificationCenter.setDelegate(this);
    if (isRunningForPreviews()) {
        return;
    }
    NetworkClient::setApiEnv(ApiEnv::prod);
    // Before the first log file is made in it.
    const QString folder = QString::fromUtf8(
        SharedStrings::appFolderName.data(), static_cast<qsizetype>(SharedStrings::appFolderName.size()));
    const std::optional<PrivateFolder::Problem> dataFolderProblem = securePrivateFolders(DataFolder::path(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + folder);
    setupLogging(dataFolderProblem);
    platform_.hostedServices.configure();
    platform_.pushMessaging.setRegistrationTokenHandler([this] { messagingDidReceiveRegistrationToken(); });
    if (startupCoordinator_.isClosing()) {
        // A quit asked for before the launch: the log says so, and nothing more is started.
        QST_LOG_INFO("The start stops where it is: Quellstay quits");
        return;
    }
    QPointer<StartupCoordinator> coordinator(&startupCoordinator_);
    startupCoordinator_.splashViewModel().play([coordinator](SplashPlayer* player) {
        if (coordinator && !coordinator->isClosing()) {
            coordinator->start(player);
        }
    });
}

void AppDelegate::setupLogging(const std::optional<PrivateFolder::Problem>& dataFolderProblem)
{
    LogHub& hub = logging_.hub;
    if (logging_.systemLog) {
        hub.addSink(logging_.systemLog);
    }
    if (dataFolderProblem && logging_.rollingFile) {
        // Nothing is written in a refused folder: the log goes where the person can still read it.
        auto errorOutput = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        errorOutput->set_pattern(std::string(LogHub::kRecordPattern));
        hub.addSink(errorOutput);
    } else if (logging_.rollingFile) {
        logging_.rollingFile->setRollingFrequency(RollingFileSink::kDefaultRollingFrequency);
        logging_.rollingFile->fileManager().setMaximumNumberOfLogFiles(LogFileManager::kDefaultMaximumNumberOfLogFiles);
        hub.addSink(logging_.rollingFile);
    }

    const QString osVersion = QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType()
        + QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char(')');
    const QString locale = QLocale::system().name();
    const QString timeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());

    std::string logFolder = "Unknown";
    for (const spdlog::sink_ptr& sink : hub.sinks()) {
        if (const auto rolling = std::dynamic_pointer_cast<RollingFileSink>(sink)) {
            logFolder = rolling->fileManager().logsDirectory().string();
            break;
        }
    }

    QST_LOG_INFO("{}", kBannerSeparator);
    QST_LOG_INFO("🚀 {} started", "Quellstay");
    QST_LOG_INFO("App Version: {}", Bundle::main().versionString());
    QST_LOG_INFO("OS Version: {}", osVersion);
    QST_LOG_INFO("Device model: {}", platform_.deviceModel.modelName());
    QST_LOG_INFO("API env: {}", apiEnvCaseName(NetworkClient::apiEnv()));
    QST_LOG_INFO("Locale: {}, TimeZone: {}", locale, timeZone);
    QST_LOG_INFO("Log file location: {}", logFolder);
    QST_LOG_INFO("{}", kBannerSeparator);
    if (dataFolderProblem) {
        QST_LOG_ERROR("The data folder cannot be used: {}. Nothing is written in it: what Quellstay keeps stays in "
                      "memory, and this log goes to the system log and the error output",
            dataFolderProblem->message);
    }
}

std::optional<PrivateFolder::Problem> AppDelegate::securePrivateFolders(
    const QString& dataFolder, const QString& configFolder)
{
    // The data and settings folders are the user's alone, whatever modes they were found with.
    std::optional<PrivateFolder::Problem> problem = PrivateFolder::prepare(dataFolder);
    if (!problem) {
        PrivateFolder::secure(dataFolder);
    }
    PrivateFolder::secure(configFolder);
    return problem;
}

void AppDelegate::didRegisterForRemoteNotifications(const QByteArray& deviceToken)
{
    if (isRunningForPreviews()) {
        return;
    }
    // The token is a secret of this device: the log names it by its fingerprint only.
    QST_LOG_DEBUG("💻 Device token: {}",
        AuthenticationRepository::pushTokenFingerprint(std::string_view(deviceToken.constData(), deviceToken.size())));
    platform_.pushMessaging.setDeviceToken(deviceToken);
    if (onTokenReceived) {
        onTokenReceived(deviceToken);
    }
}

void AppDelegate::didFailToRegisterForRemoteNotifications(const std::string& error)
{
    if (onError) {
        onError(error);
    }
}

void AppDelegate::messagingDidReceiveRegistrationToken()
{
    if (isRunningForPreviews()) {
        return;
    }
    const std::optional<std::string> token = platform_.pushMessaging.currentRegistrationToken();
    if (!token) {
        return;
    }
    QST_LOG_DEBUG("📩 FCM Token {}", AuthenticationRepository::pushTokenFingerprint(*token));
}

void AppDelegate::willPresentNotification(
    const UserNotification& notification, std::function<void(NotificationPresentationOptions)> completion)
{
    QST_LOG_DEBUG("🔔🔔🔔 willPresent CALLED 🔔🔔🔔");
    QST_LOG_DEBUG("🔔 App active: {}", QGuiApplication::applicationState() == Qt::ApplicationActive ? 1 : 0);
    QST_LOG_DEBUG("🔔 Windows: {}", QGuiApplication::topLevelWindows().size());
    routeLater(notification);
    // No banner, sound or badge while the application runs: the application shows what matters.
    completion(NotificationPresentationOptions {});
}

void AppDelegate::didReceiveNotificationResponse(const UserNotification& notification, std::function<void()> completion)
{
    routeLater(notification);
    completion();
}

void AppDelegate::routeLater(const UserNotification& notification)
{
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self, notification] {
        if (self) {
            self->pushRouter_.route(notification.userInfo);
        }
    });
}

} // namespace qst
