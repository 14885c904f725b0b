#pragma once

// What the shell's tests share: fakes of the platform pieces the coordinators drive (splash
// player, windows, permissions, keychain), a network client that can fail as an unreachable
// service does, and a factory that builds the real repositories and stores over them against the
// fake service. Every fake writes what happens to one journal, so that tests read the order.

#include "Async.h"
#include "FakeKeychainRepository.h"
#include "FakePushMessagingClient.h"
#include "FakeService.h"
#include "FakeShieldHost.h"
#include "FakeWorkspace.h"
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "OffscreenByDefault.h"

#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/URLError.h"
#include "QSTPlatform/InstalledApplicationScanner.h"
#include "QSTPlatform/linux/LinuxDeviceModelName.h"
#include "QSTPlatform/SplashPlayer.h"
#include "QSTRepository/Account/AuthenticationRepositoryProtocol.h"
#include "QSTRepository/Account/DevicesRepositoryProtocol.h"
#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Account/UserRepository.h"
#include "QSTRepository/Protection/ActivityRepositoryProtocol.h"
#include "QSTRepository/Protection/BlockerRepositoryProtocol.h"
#include "QSTRepository/Protection/SafeWallRepositoryProtocol.h"
#include "QSTRepository/Protection/TriggerBlocksRepositoryProtocol.h"
#include "QSTToolKit/PushRouter.h"
#include "Quellstay/Common/PermissionStore.h"
#include "Quellstay/Common/SessionScopedState.h"
#include "Quellstay/Engine/GlobalWordsBlockerService.h"
#include "Quellstay/Main/RemoteNotificationRegistrar.h"
#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"
#include "Quellstay/SafeWall/SafeWallWaitService.h"
#include "Quellstay/Shell/QSTStatusBarManager.h"
#include "Quellstay/Shell/ShellStartupFactory.h"
#include "Quellstay/Shell/WindowHost.h"
#include "Quellstay/Stores/AppsInfoStore.h"
#include "Quellstay/Stores/AppUsageStatsStore.h"
#include "Quellstay/Stores/BlockerConfigStore.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qst::test {

using Journal = std::vector<std::string>;

// A splash player whose state the test sets. play() only counts, unless `playsOnRequest`.
class FakeSplashPlayer final : public SplashPlayer {
public:
    Status state = Status::unknown;
    TimeControlStatus timeControl = TimeControlStatus::paused;
    bool playsOnRequest = false;
    QString error;
    int playRequests = 0;
    int loads = 0;
    bool unloaded = false;
    QImage frame;

    void load(const QUrl&) override { ++loads; }
    Status status() const override { return state; }
    TimeControlStatus timeControlStatus() const override { return timeControl; }
    QString errorString() const override { return error; }
    void play() override
    {
        ++playRequests;
        if (playsOnRequest) {
            timeControl = TimeControlStatus::playing;
        }
    }
    void unload() override { unloaded = true; }
    QImage currentFrame() const override { return frame; }

    void playToEnd() { emit didPlayToEndTime(); }
};

// What a fake window went through; it outlives the window, which its coordinator may let go.
struct WindowRecord {
    ShellPage page;
    bool open = false;
    bool destroyed = false;
    int shows = 0;
    int raises = 0;
    // The request of the last show or raise.
    PersonRequest asked;
};

// A window that only records: "show <title>" and "close <title>" go to the journal.
class FakeWindowHost final : public WindowHost {
public:
    FakeWindowHost(Journal& journal, std::shared_ptr<WindowRecord> record)
        : journal_(journal), record_(std::move(record))
    {
    }
    ~FakeWindowHost() override
    {
        record_->open = false;
        record_->destroyed = true;
    }

    bool show(const ShellPage& page, const PersonRequest& asked) override
    {
        record_->page = page;
        record_->open = true;
        record_->asked = asked;
        ++record_->shows;
        journal_.push_back("show " + page.title.toStdString());
        return true;
    }
    void close() override
    {
        if (record_->open) {
            journal_.push_back("close " + record_->page.title.toStdString());
        }
        record_->open = false;
    }
    bool isOpen() const override { return record_->open; }
    void raise(const PersonRequest& asked) override
    {
        record_->asked = asked;
        ++record_->raises;
    }

private:
    Journal& journal_;
    std::shared_ptr<WindowRecord> record_;
};

// Accessibility as the platform answers it (`accessibility`) and as the store last read it: a
// change shows only after a refresh, as with the real store.
class FakePermissionStore final : public PermissionStore {
public:
    bool accessibility = true;
    bool automation = true;
    bool storedAutomation = false;
    int automationChecks = 0;

    bool isAXPermissionTrusted() const override { return readAccessibility_; }
    void refreshAXPermission() override { readAccessibility_ = accessibility; }
    bool isAppleScriptPermissionsTrusted() const override { return storedAutomation; }
    void setAppleScriptPermissionsTrusted(bool trusted) override { storedAutomation = trusted; }
    QCoro::Task<bool> isAutomationProcessTrusted(bool) override
    {
        ++automationChecks;
        co_return automation;
    }

private:
    bool readAccessibility_ = true;
};

// Who watches the keyring (the start-up coordinator), and a way to tell it that the keyring may
// have become readable.
class KeyringWatchSlot {
public:
    void set(std::function<void()> handler)
    {
        const std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    bool isWatched()
    {
        const std::lock_guard lock(mutex_);
        return static_cast<bool>(handler_);
    }
    // As the keyring's watch does, from a thread of its own.
    void fire()
    {
        std::thread([this] {
            const std::lock_guard lock(mutex_);
            if (handler_) {
                handler_();
            }
        }).join();
    }

private:
    std::mutex mutex_;
    std::function<void()> handler_;
};

// The keychain as plain fields, journalling the deletion of the token. While `unreadable` or
// `locked` is set, reading the device identifier or the token says that the keyring could not be
// read, and no identifier is made (it may be read on a worker thread).
class JournalingKeychain final : public KeychainRepositoryProtocol {
public:
    JournalingKeychain(FakeKeychainRepository& items, Journal& journal, const std::atomic<bool>& unreadable,
        std::atomic<bool>& lastReadOnMainThread, const std::atomic<bool>& locked, KeyringWatchSlot& watch,
        std::atomic<bool>& writtenOnMainThread, const std::atomic<bool>& failing)
        : items_(items),
          journal_(journal),
          unreadable_(unreadable),
          lastReadOnMainThread_(lastReadOnMainThread),
          locked_(locked),
          watch_(watch),
          writtenOnMainThread_(writtenOnMainThread),
          failing_(failing)
    {
    }

    DeviceIdRead establishDeviceId() override
    {
        lastReadOnMainThread_ = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (failing_) {
            throw std::runtime_error("the secret service's library failed");
        }
        if (locked_) {
            return { DeviceIdRead::Status::locked, {} };
        }
        if (unreadable_) {
            return { DeviceIdRead::Status::unreadable, {} };
        }
        return KeychainRepositoryProtocol::establishDeviceId();
    }
    std::shared_ptr<void> watchKeyring(std::function<void()> handler) override
    {
        watch_.set(std::move(handler));
        return std::shared_ptr<void>(static_cast<void*>(&watch_), [watch = &watch_](void*) { watch->set(nullptr); });
    }

    bool saveAccessToken(const std::string& token) override
    {
        noteWrite();
        return items_.saveAccessToken(token);
    }
    std::optional<std::string> getAccessToken() override
    {
        return unreadable_ ? std::nullopt : items_.getAccessToken();
    }
    AccessTokenRead readAccessToken(bool takeUnmarked = true) override
    {
        lastReadOnMainThread_ = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (locked_) {
            return { AccessTokenRead::Status::locked, std::nullopt };
        }
        if (unreadable_) {
            return { AccessTokenRead::Status::unreadable, std::nullopt };
        }
        return KeychainRepositoryProtocol::readAccessToken(takeUnmarked);
    }
    void saveDeviceId(const std::string& deviceId) override { items_.saveDeviceId(deviceId); }
    std::string getDeviceId() override { return items_.getDeviceId(); }
    std::optional<bool> getFirstLaunch() override { return items_.getFirstLaunch(); }
    void setFirstLaunch(bool value) override { items_.setFirstLaunch(value); }
    bool deleteAccessToken() override
    {
        noteWrite();
        journal_.push_back("keychain deleteAccessToken");
        return items_.deleteAccessToken();
    }

private:
    void noteWrite()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            writtenOnMainThread_ = true;
        }
    }

    FakeKeychainRepository& items_;
    Journal& journal_;
    const std::atomic<bool>& unreadable_;
    std::atomic<bool>& lastReadOnMainThread_;
    const std::atomic<bool>& locked_;
    KeyringWatchSlot& watch_;
    std::atomic<bool>& writtenOnMainThread_;
    const std::atomic<bool>& failing_;
};

// The real network client, journalling each answered request ("GET /path") and the forgetting of
// the token, and listing in `started` every request as it is handed to the client, with
// " without a token" when it asks for authorization the client cannot give. Requests fail with a
// transport error while `unreachable` counts above zero (one per request), as when the service
// cannot be reached, and every request to a path of `silentPaths` fails as an answer that never
// came does.
class ScriptedNetwork final : public NetworkClientProtocol {
public:
    explicit ScriptedNetwork(Journal& journal) : journal_(journal) { }

    int unreachable = 0;
    std::set<std::string> silentPaths;
    NetworkClient real;
    std::vector<std::string> started;

    std::string platform() const override { return real.platform(); }
    QCoro::Task<QByteArray> get(QUrl url, bool authorized, bool withDeviceId) override
    {
        recordStart("GET", url, authorized);
        failIfUnreachable(url);
        QByteArray body = co_await real.get(url, authorized, withDeviceId);
        journal_.push_back("GET " + url.path().toStdString());
        co_return body;
    }
    QCoro::Task<QByteArray> post(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override
    {
        return send("POST", std::move(url), std::move(body), authorized, withDeviceId);
    }
    QCoro::Task<QByteArray> patch(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override
    {
        return send("PATCH", std::move(url), std::move(body), authorized, withDeviceId);
    }
    QCoro::Task<QByteArray> put(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override
    {
        return send("PUT", std::move(url), std::move(body), authorized, withDeviceId);
    }
    QCoro::Task<QByteArray> del(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override
    {
        return send("DELETE", std::move(url), std::move(body), authorized, withDeviceId);
    }
    void setAuthToken(std::string token) override { real.setAuthToken(std::move(token)); }
    void clearAuthToken() override
    {
        journal_.push_back("network clearAuthToken");
        real.clearAuthToken();
    }
    std::uint64_t authSession() const override { return real.authSession(); }
    void holdSession(QUrl passes) override { real.holdSession(std::move(passes)); }
    void confirmSession(std::uint64_t session) override { real.confirmSession(session); }
    bool isSessionHeld() const override { return real.isSessionHeld(); }
    void setDeviceId(std::string deviceId) override { real.setDeviceId(std::move(deviceId)); }
    std::string getDeviceId() const override { return real.getDeviceId(); }
    void cancelAll() override { real.cancelAll(); }

    // The token that authorised requests carry now, read from a request the client would send.
    std::optional<std::string> authorization() const
    {
        const QByteArray value
            = real.makeGetRequest(QUrl(QStringLiteral("https://example.com/")), true, false).rawHeader("Authorization");
        return value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString());
    }

private:
    void recordStart(const std::string& method, const QUrl& url, bool authorized)
    {
        started.push_back(
            method + " " + url.path().toStdString() + (authorized && !authorization() ? " without a token" : ""));
    }

    void failIfUnreachable(const QUrl& url)
    {
        if (unreachable > 0) {
            --unreachable;
            throw URLError(URLError::Code::cannotConnectToHost, "Connection refused");
        }
        if (silentPaths.count(url.path().toStdString()) != 0) {
            throw URLError(URLError::Code::timedOut, "the answer did not arrive whole within 60 s");
        }
    }

    QCoro::Task<QByteArray> send(
        std::string method, QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId)
    {
        recordStart(method, url, authorized);
        failIfUnreachable(url);
        const std::string line = method + " " + url.path().toStdString();
        QByteArray answer;
        if (method == "POST") {
            answer = co_await real.post(url, std::move(body), authorized, withDeviceId);
        } else if (method == "PATCH") {
            answer = co_await real.patch(url, std::move(body), authorized, withDeviceId);
        } else if (method == "PUT") {
            answer = co_await real.put(url, std::move(body), authorized, withDeviceId);
        } else {
            answer = co_await real.del(url, std::move(body), authorized, withDeviceId);
        }
        journal_.push_back(line);
        co_return answer;
    }

    Journal& journal_;
};

class EmptyScanner final : public InstalledApplicationScanner {
public:
    std::vector<InstalledApplication> scan(std::stop_token) const override { return {}; }
};

class JournalingSessionState final : public SessionScopedState {
public:
    explicit JournalingSessionState(Journal& journal) : journal_(journal) { }
    void clearSessionState() override { journal_.push_back("session state cleared"); }

private:
    Journal& journal_;
};

// The real objects of the shell against the fake service, with fakes where the desktop would
// be: windows, splash player, permissions, keychain, engine platform, tray. Every member made is
// named in `made`, in order.
class TestStartupFactory final : public ShellStartupFactory {
public:
    TestStartupFactory(Journal& journal, QQmlEngine& engine, FakePushMessagingClient& push)
        : ShellStartupFactory(engine, push, modelName_), journal_(journal)
    {
        workspace.trusted = true;
    }

    // A scan of the installed applications that the launch checks started ends before its store
    // goes.
    ~TestStartupFactory() override
    {
        waitUntil([this] { return !apps.isLoading(); });
    }

    std::vector<std::string> made;
    std::vector<const NetworkClientProtocol*> networksGiven;
    // Every window made, in order.
    std::vector<std::shared_ptr<WindowRecord>> windows;
    FakeSplashPlayer* lastPlayer = nullptr;
    ScriptedNetwork* network = nullptr;
    FakePermissionStore* permissions = nullptr;
    FakeKeychainRepository keychainItems;
    // Set: the keyring cannot be read (locked, or its service does not answer).
    std::atomic<bool> keyringUnreadable { false };
    // Set: the keyring is locked (and not unlocked at its prompt).
    std::atomic<bool> keyringLocked { false };
    // Set: reading the keyring throws, as a keyring library may in a way of its own.
    std::atomic<bool> keyringReadThrows { false };
    KeyringWatchSlot keyringWatch;
    // Whether the last read of the token ran on the main thread.
    std::atomic<bool> lastKeyringReadOnMainThread { false };
    // Set once the token is saved or removed on the main thread.
    std::atomic<bool> keyringWrittenOnMainThread { false };
    FakeWorkspace workspace;
    FakeShieldHost shieldHost;
    QTemporaryDir folder;
    PreferencesRepository preferencesStore { folder.filePath(QStringLiteral("preferences.ini")) };
    AppsInfoStore apps { std::make_shared<EmptyScanner>() };
    PushRouter router;
    // Set: the authentication repository keeps its user in a repository of its own, so that a
    // successful refresh leaves the coordinator's user repository without a current user.
    bool refreshLeavesNoCurrentUser = false;

    std::unique_ptr<NetworkClientProtocol> makeNetworkClient() override
    {
        made.push_back("networkClient");
        auto client = std::make_unique<ScriptedNetwork>(journal_);
        network = client.get();
        return client;
    }
    std::unique_ptr<SplashPlayer> makeSplashPlayer() override
    {
        auto player = std::make_unique<FakeSplashPlayer>();
        lastPlayer = player.get();
        return player;
    }
    std::unique_ptr<KeychainRepositoryProtocol> makeKeychainRepository() override
    {
        made.push_back("keychainRepository");
        return std::make_unique<JournalingKeychain>(keychainItems, journal_, keyringUnreadable,
            lastKeyringReadOnMainThread, keyringLocked, keyringWatch, keyringWrittenOnMainThread, keyringReadThrows);
    }
    std::unique_ptr<UserRepositoryProtocol> makeUserRepository(NetworkClientProtocol& network) override
    {
        made.push_back("userRepository");
        networksGiven.push_back(&network);
        return ShellStartupFactory::makeUserRepository(network);
    }
    std::unique_ptr<AuthenticationRepositoryProtocol> makeAuthenticationRepository(NetworkClientProtocol& network,
        UserRepositoryProtocol& userRepository, KeychainRepositoryProtocol& keychain) override
    {
        made.push_back("authenticationRepository");
        networksGiven.push_back(&network);
        if (refreshLeavesNoCurrentUser) {
            spareUsers_ = std::make_unique<UserRepository>(network, preferencesStore);
            return ShellStartupFactory::makeAuthenticationRepository(network, *spareUsers_, keychain);
        }
        return ShellStartupFactory::makeAuthenticationRepository(network, userRepository, keychain);
    }
    std::unique_ptr<ActivityRepositoryProtocol> makeActivityRepository(NetworkClientProtocol& network) override
    {
        made.push_back("activityRepository");
        networksGiven.push_back(&network);
        return ShellStartupFactory::makeActivityRepository(network);
    }
    std::unique_ptr<BlockerRepositoryProtocol> makeBlockerRepository(NetworkClientProtocol& network) override
    {
        made.push_back("blockerRepository");
        networksGiven.push_back(&network);
        return ShellStartupFactory::makeBlockerRepository(network);
    }
    std::unique_ptr<TriggerBlocksRepositoryProtocol> makeTriggerBlocksRepository(
        NetworkClientProtocol& network) override
    {
        made.push_back("triggersBlocksRepository");
        networksGiven.push_back(&network);
        return ShellStartupFactory::makeTriggerBlocksRepository(network);
    }
    std::unique_ptr<SafeWallRepositoryProtocol> makeSafeWallRepository(NetworkClientProtocol& network) override
    {
        made.push_back("safeWallRepository");
        networksGiven.push_back(&network);
        return ShellStartupFactory::makeSafeWallRepository(network);
    }
    std::unique_ptr<DevicesRepositoryProtocol> makeDevicesRepository(NetworkClientProtocol& network) override
    {
        made.push_back("devicesRepository");
        networksGiven.push_back(&network);
        return ShellStartupFactory::makeDevicesRepository(network);
    }
    std::unique_ptr<BlockerConfigStore> makeBlockerConfigStore(
        BlockerRepositoryProtocol& blockerRepository, TriggerBlocksRepositoryProtocol& triggersRepository) override
    {
        made.push_back("blockerConfigStore");
        // Reads the kept file with keptReader from the moment a test sets it.
        return std::make_unique<BlockerConfigStore>(
            blockerRepository, triggersRepository, [this](const KeptProtectionConfig& kept) {
                return keptReader ? keptReader(kept) : kept.readInBackground();
            });
    }
    // How the stores made from now on read the kept file; none: as the application does.
    BlockerConfigStore::KeptReader keptReader;
    std::unique_ptr<SafeWallConfigStore> makeSafeWallConfigStore(
        UserRepositoryProtocol& userRepository, SafeWallRepositoryProtocol& safeWallRepository) override
    {
        made.push_back("safeWallConfigStore");
        return ShellStartupFactory::makeSafeWallConfigStore(userRepository, safeWallRepository);
    }
    std::unique_ptr<PermissionStore> makePermissionStore() override
    {
        made.push_back("permissionStore");
        auto store = std::make_unique<FakePermissionStore>();
        permissions = store.get();
        return store;
    }
    std::unique_ptr<AppUsageStatsStore> makeAppUsageStatsStore() override
    {
        made.push_back("appUsageStatsStore");
        return std::make_unique<AppUsageStatsStore>(folder.filePath(QStringLiteral("usage")));
    }
    std::unique_ptr<GlobalWordsBlockerService> makeGlobalWordsBlockerService(
        ActivityRepositoryProtocol& activityRepository, AppUsageStatsStore& appUsageStatsStore) override
    {
        made.push_back("globalWordsBlockerService");
        return std::make_unique<GlobalWordsBlockerService>(
            workspace, shieldHost, activityRepository, appUsageStatsStore);
    }
    std::unique_ptr<ConfigureSafeWallViewModel> makeConfigureSafeWallViewModel(SafeWallConfigStore& store,
        SafeWallRepositoryProtocol& safeWallRepository, UserRepositoryProtocol& users) override
    {
        made.push_back("configureSafeWallViewModel");
        return ShellStartupFactory::makeConfigureSafeWallViewModel(store, safeWallRepository, users);
    }
    std::unique_ptr<BlockActionNavigationFlow> makeBlockActionNavigationFlow() override
    {
        made.push_back("blockActionNavigationFlow");
        return ShellStartupFactory::makeBlockActionNavigationFlow();
    }
    std::unique_ptr<SafeWallWaitService> makeSafeWallWaitService(
        PreferencesRepositoryProtocol& preferences, const SafeWallActionCatalog& catalog) override
    {
        made.push_back("safeWallWaitService");
        return ShellStartupFactory::makeSafeWallWaitService(preferences, catalog);
    }
    std::unique_ptr<RemoteNotificationRegistrar> makeRemoteNotificationRegistrar() override
    {
        made.push_back("remoteNotificationRegistrar");
        return ShellStartupFactory::makeRemoteNotificationRegistrar();
    }
    std::unique_ptr<WindowHost> makeWindowHost() override
    {
        made.push_back("windowHost");
        windows.push_back(std::make_shared<WindowRecord>());
        return std::make_unique<FakeWindowHost>(journal_, windows.back());
    }
    std::unique_ptr<QSTStatusBarManager> makeStatusBarManager(
        std::function<void()> onShowMainWindowAction, std::function<void()> onCheckForUpdateAction) override
    {
        made.push_back("statusBarManager");
        return std::make_unique<QSTStatusBarManager>(std::move(onShowMainWindowAction),
            std::move(onCheckForUpdateAction), QSTStatusBarManager::Desktop { [] { return true; }, [] {} });
    }
    PreferencesRepositoryProtocol& preferences() override { return preferencesStore; }
    AppsInfoStore& appsInfoStore() override { return apps; }
    PushRouter& pushRouter() override { return router; }

private:
    Journal& journal_;
    LinuxDeviceModelName modelName_ { std::vector<QString> {} };
    std::unique_ptr<UserRepository> spareUsers_;
};

} // namespace qst::test
