#include "Quellstay/Shell/AppDelegate.h"

#include "ShellTestSupport.h"

#include "QSTNetwork/Bundle.h"
#include "QSTPlatform/DeviceModelName.h"
#include "QSTPlatform/HostedServicesClient.h"
#include "QSTPlatform/Updater.h"
#include "QSTRepository/Account/AuthenticationRepository.h"
#include "QSTShared/LogHub.h"
#include "QSTShared/RollingFileSink.h"
#include "QSTToolKit/PushRouter.h"
#include "Quellstay/Shell/SplashViewModel.h"
#include "Quellstay/Shell/StartupCoordinator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace qst {
namespace {

// The platform services of the launch: each says in the log when the launch reaches it.
class LoggingNotificationCenter final : public UserNotificationCenter {
public:
    UserNotificationCenterDelegate* delegate = nullptr;
    void setDelegate(UserNotificationCenterDelegate* value) override
    {
        if (value) {
            QST_LOG_INFO("notification centre delegate set");
        }
        delegate = value;
    }
};

class LoggingHostedServices final : public HostedServicesClient {
public:
    void configure() override { QST_LOG_INFO("hosted services configured"); }
    std::optional<std::string> defaultClientId() const override { return std::nullopt; }
};

class CountingUpdater final : public Updater {
public:
    int checks = 0;
    void checkForUpdates() override { ++checks; }
};

class FixedModelName final : public DeviceModelName {
public:
    std::string modelName() const override { return "Test Model 7"; }
};

class Launch : public ::testing::Test {
protected:
    test::Journal journal;
    QQmlEngine engine;
    test::FakePushMessagingClient push;
    test::TestStartupFactory factory { journal, engine, push };
    test::ManualScheduler scheduler;
    StartupCoordinator coordinator { factory, scheduler };
    LoggingNotificationCenter notifications;
    LoggingHostedServices hostedServices;
    CountingUpdater updater;
    FixedModelName modelName;
    QTemporaryDir logFolder;
    spdlog::sink_ptr systemLog = std::make_shared<spdlog::sinks::null_sink_mt>();
    std::shared_ptr<RollingFileSink> rollingFile
        = std::make_shared<RollingFileSink>(std::make_shared<LogFileManager>(logFolder.path().toStdString()));
    PushRouter router;
    test::LogCapture log;

    void TearDown() override
    {
        LogHub::shared().removeSink(systemLog);
        LogHub::shared().removeSink(rollingFile);
        NetworkClient::setApiEnv(ApiEnv::prod);
    }

    std::unique_ptr<AppDelegate> makeDelegate(QProcessEnvironment environment = {}, bool honoursPreviews = true)
    {
        return std::make_unique<AppDelegate>(coordinator,
            AppDelegate::Platform { notifications, hostedServices, push, updater, modelName },
            AppDelegate::Logging { LogHub::shared(), systemLog, rollingFile }, router, std::move(environment),
            honoursPreviews);
    }

    // The messages logged at info level and above, in order.
    std::vector<std::string> infoLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.lines()) {
            if (line.rfind("debug|", 0) != 0) {
                lines.push_back(line.substr(line.find('|') + 1));
            }
        }
        return lines;
    }
};

TEST_F(Launch, RunsItsStepsInOrder)
{
    NetworkClient::setApiEnv(ApiEnv::dev);
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();

    EXPECT_EQ(AppDelegate::shared(), delegate.get());
    EXPECT_EQ(notifications.delegate, delegate.get());
    const std::vector<std::string> lines = infoLines();
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "notification centre delegate set");
    EXPECT_EQ(lines[1], AppDelegate::kBannerSeparator);
    EXPECT_EQ(lines[9], AppDelegate::kBannerSeparator);
    EXPECT_EQ(lines[10], "hosted services configured");
    // The environment is production before anything is logged.
    EXPECT_EQ(lines[6], "API env: prod");
    EXPECT_EQ(NetworkClient::apiEnv(), ApiEnv::prod);

    // The push client's delegate: a changed registration token is logged by its fingerprint.
    push.changeToken("push-secret-1");
    EXPECT_TRUE(log.contains("debug|📩 FCM Token " + AuthenticationRepository::pushTokenFingerprint("push-secret-1")));
    EXPECT_EQ(log.lines().back().find("push-secret-1"), std::string::npos);

    // Then the splash clip; the keyring is not asked on this thread.
    EXPECT_TRUE(factory.keychainItems.deviceId.empty());
    ASSERT_NE(factory.lastPlayer, nullptr);
    EXPECT_EQ(factory.lastPlayer->loads, 1);
    EXPECT_TRUE(coordinator.splashViewModel().isPolling());

    // The splash's ready action starts the start-up flow.
    factory.lastPlayer->state = SplashPlayer::Status::readyToPlay;
    factory.lastPlayer->playsOnRequest = true;
    scheduler.advance(SplashViewModel::kPollInterval);
    EXPECT_EQ(journal.front(), std::string("show ") + StartupCoordinator::kSplashTitle);
    // The tray icon comes at the next turn of the event loop.
    EXPECT_TRUE(test::waitUntil([&] { return coordinator.statusBarManager() != nullptr; }));

    // "Check for updates..." reaches the delegate's updater.
    coordinator.checkForUpdates();
    EXPECT_EQ(updater.checks, 1);
}

TEST_F(Launch, ThePreviewVariableStopsTheLaunchOnlyInDebugBuildsAndOnlyWhenItIs1)
{
    struct Case {
        const char* value; // nullptr: unset
        bool honoursPreviews;
        bool launches;
    };
    const std::vector<Case> cases { { "1", true, false }, { "1", false, true }, { "true", true, true },
        { "0", true, true }, { nullptr, true, true } };
    for (const Case& item : cases) {
        QProcessEnvironment environment;
        if (item.value) {
            environment.insert(QString::fromLatin1(AppDelegate::kPreviewVariable), QString::fromLatin1(item.value));
        }
        NetworkClient::setApiEnv(ApiEnv::stage);
        notifications.delegate = nullptr;
        auto delegate = makeDelegate(environment, item.honoursPreviews);
        delegate->applicationDidFinishLaunching();

        const std::string name
            = std::string(item.value ? item.value : "unset") + (item.honoursPreviews ? " debug" : " release");
        EXPECT_EQ(notifications.delegate, delegate.get()) << name;
        EXPECT_EQ(delegate->isRunningForPreviews(), !item.launches) << name;
        EXPECT_EQ(NetworkClient::apiEnv(), item.launches ? ApiEnv::prod : ApiEnv::stage) << name;
        EXPECT_EQ(coordinator.splashViewModel().isPolling(), item.launches) << name;
        LogHub::shared().removeSink(systemLog);
        LogHub::shared().removeSink(rollingFile);
    }
}

TEST_F(Launch, TheBannerNamesVersionSystemModelEnvironmentLocaleAndLogFolder)
{
    auto delegate = makeDelegate();
    delegate->setupLogging();

    const std::vector<spdlog::sink_ptr> sinks = LogHub::shared().sinks();
    ASSERT_GE(sinks.size(), 2u);
    EXPECT_EQ(sinks[sinks.size() - 2], systemLog);
    EXPECT_EQ(sinks.back(), rollingFile);
    EXPECT_EQ(rollingFile->rollingFrequency(), std::chrono::seconds(86'400));
    EXPECT_EQ(rollingFile->fileManager().maximumNumberOfLogFiles(), 7u);

    const std::vector<std::string> lines = infoLines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(QString::fromStdString(lines[0]).size(), 46);
    EXPECT_EQ(QString::fromStdString(lines[0]), QString(46, QChar(0x2500)));
    EXPECT_EQ(lines[1], "🚀 Quellstay started");
    EXPECT_EQ(lines[2], "App Version: " + Bundle::main().versionString());
    EXPECT_EQ(lines[3].rfind("OS Version: ", 0), 0u);
    EXPECT_GT(lines[3].size(), std::string("OS Version: ").size());
    EXPECT_EQ(lines[4], "Device model: Test Model 7");
    EXPECT_EQ(lines[5], "API env: prod");
    EXPECT_EQ(lines[6],
        "Locale: " + QLocale::system().name().toStdString()
            + ", TimeZone: " + QTimeZone::systemTimeZoneId().toStdString());
    EXPECT_EQ(lines[7], "Log file location: " + logFolder.path().toStdString());
    EXPECT_EQ(lines[8], lines[0]);

    // The banner is in the log file too, each record with its source.
    LogHub::shared().flush();
    const auto file = rollingFile->currentLogFile();
    ASSERT_TRUE(file.has_value());
    QFile written(QString::fromStdString(file->string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Device model: Test Model 7")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("AppDelegate\\.cpp:\\d+ .*setupLogging"))));
}

TEST_F(Launch, TheBannerSaysUnknownWithoutALogFile)
{
    auto delegate = std::make_unique<AppDelegate>(coordinator,
        AppDelegate::Platform { notifications, hostedServices, push, updater, modelName },
        AppDelegate::Logging { LogHub::shared(), nullptr, nullptr }, router);
    delegate->setupLogging();
    EXPECT_TRUE(log.contains("info|Log file location: Unknown"));
}

TEST(LaunchFolders, TheDataAndConfigFoldersBecomeTheUsersAlone)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("share/Quellstay");
    const QString config = dir.filePath("config/Quellstay");
    // What an earlier version left: a config folder and file readable by everyone, no data folder.
    ASSERT_TRUE(QDir().mkpath(config));
    QFile conf(config + "/Quellstay.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.close();
    ::chmod(config.toLocal8Bit().constData(), 0755);
    ::chmod(conf.fileName().toLocal8Bit().constData(), 0644);

    AppDelegate::securePrivateFolders(data, config);

    const auto mode = [](const QString& at) {
        struct stat info { };
        return ::stat(at.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
    };
    EXPECT_EQ(mode(data), 0700u);
    EXPECT_EQ(mode(config), 0700u);
    EXPECT_EQ(mode(conf.fileName()), 0600u);
}

// A data folder that cannot be used (a link to nothing, or to a file): nothing is made where it
// leads, no log file is kept in it, and the log says why, on the error output and the system log.
TEST_F(Launch, ARefusedDataFolderGetsNoLogFileAndTheLogSaysWhy)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("file");
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* name;
        QString target;
        const char* says;
    } cases[] = {
        { "dangling", dir.filePath("gone/Quellstay"), "which does not exist" },
        { "to-file", file, "is a link to something other than a folder" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString data = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QFile::link(c.target, data));
        const std::optional<PrivateFolder::Problem> problem
            = AppDelegate::securePrivateFolders(data, dir.filePath("config/Quellstay"));
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->message.contains(QString::fromLatin1(c.says))) << problem->message.toStdString();

        auto delegate = makeDelegate();
        delegate->setupLogging(problem);
        const std::vector<spdlog::sink_ptr> sinks = LogHub::shared().sinks();
        EXPECT_EQ(std::find(sinks.begin(), sinks.end(), rollingFile), sinks.end());
        spdlog::sink_ptr errorOutput;
        for (const spdlog::sink_ptr& sink : sinks) {
            if (std::dynamic_pointer_cast<spdlog::sinks::stderr_sink_mt>(sink)) {
                errorOutput = sink;
            }
        }
        EXPECT_TRUE(errorOutput);
        LogHub::shared().removeSink(errorOutput);
        LogHub::shared().removeSink(systemLog);
        EXPECT_TRUE(log.contains("error|The data folder cannot be used: " + problem->message.toStdString()
            + ". Nothing is written in it: what Quellstay keeps stays in memory, and this log goes to the system log "
              "and the error output"));
        EXPECT_TRUE(log.contains("info|Log file location: Unknown"));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone")));
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST_F(Launch, NotificationsAreShownWithoutBannerAndRoutedAfterTheCompletion)
{
    auto delegate = makeDelegate();
    std::vector<std::string> order;
    QObject::connect(&router, &PushRouter::processedMessagesChanged, [&] { order.push_back("routed"); });
    const UserNotification notification { { { QStringLiteral("link"), QStringLiteral("approved") },
        { QStringLiteral("request"), QStringLiteral("r-7") } } };

    delegate->willPresentNotification(notification, [&](NotificationPresentationOptions options) {
        EXPECT_EQ(options, NotificationPresentationOptions {});
        order.push_back("presented");
    });
    delegate->didReceiveNotificationResponse(notification, [&] { order.push_back("completed"); });
    EXPECT_EQ(order, (std::vector<std::string> { "presented", "completed" }));
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order[2], "routed");
    ASSERT_EQ(router.processedMessages().size(), 2u);
    EXPECT_EQ(router.processedMessages()[0].id, "r-7");

    // A device token goes to the push client and the main window's slot; the log names it by
    // its fingerprint.
    QByteArray received;
    delegate->onTokenReceived = [&](const QByteArray& token) { received = token; };
    delegate->didRegisterForRemoteNotifications("device-token-9");
    EXPECT_EQ(received, QByteArray("device-token-9"));
    EXPECT_EQ(push.deviceTokens, std::vector<QByteArray> { "device-token-9" });
    bool logged = false;
    for (const std::string& line : log.lines()) {
        if (line.rfind("debug|💻 Device token: ", 0) == 0) {
            logged = true;
            EXPECT_EQ(line.find("device-token-9"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(logged);
}

} // namespace
} // namespace qst
