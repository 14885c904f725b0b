#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"

#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/SafeWall/SafeWallSettingsChange.h"
#include "Quellstay/SafeWall/SafeWallWaitTime.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include "QSTRepository/Protection/SafeWallRepositoryProtocol.h"
#include "QSTShared/Log.h"

#include <QPointer>

#include <limits>
#include <utility>

namespace qst {

namespace {

using UnlockRule = SafeWallConfig::UnlockRule;

QCoro::Task<void> nothingToDo()
{
    co_return;
}

// A wait that is shorter than the one in force, or none, lowers the gate.
bool shortensTheWait(const SafeWallConfig& config, std::int64_t waitTime)
{
    return !SafeWallWaitTime::length(waitTime) || waitTime < config.waitTime.value_or(0);
}

} // namespace

QString ConfigureSafeWallViewModel::rawValue(Mode mode)
{
    return mode == Mode::fortress ? QStringLiteral("Approval from partner") : QStringLiteral("Make me wait");
}

std::optional<ConfigureSafeWallViewModel::Mode> ConfigureSafeWallViewModel::modeFromRawValue(const QString& text)
{
    for (const Mode mode : { Mode::fortress, Mode::guarded }) {
        if (rawValue(mode) == text) {
            return mode;
        }
    }
    return std::nullopt;
}

ConfigureSafeWallViewModel::ConfigureSafeWallViewModel(SafeWallConfigStore& store,
    SafeWallRepositoryProtocol& safeWallRepository, UserRepositoryProtocol& userRepository, SafeWallMode safeWallMode,
    Mode selectedMode, std::vector<std::int64_t> waitTimes, QObject* parent)
    : QObject(parent),
      store_(store),
      safeWallRepository_(safeWallRepository),
      userRepository_(userRepository),
      safeWallMode_(safeWallMode),
      selectedMode_(selectedMode),
      waitTimes_(std::move(waitTimes))
{
    waitTimes_.setCurrent(selectedTime_);
    connect(&store_, &SafeWallConfigStore::safeWallConfigChanged, this, &ConfigureSafeWallViewModel::reload);
    connect(&store_, &SafeWallConfigStore::apListChanged, this, &ConfigureSafeWallViewModel::reload);
    reload();
}

void ConfigureSafeWallViewModel::save(std::int64_t waitTime, bool isFortress)
{
    performSave(waitTime, isFortress);
}

void ConfigureSafeWallViewModel::saveSelection()
{
    if (selectedMode_ == Mode::guarded) {
        save(selectedTime_, false);
    } else {
        save(0, true);
    }
}

QCoro::Task<void> ConfigureSafeWallViewModel::performSave(std::int64_t waitTime, bool isFortress)
{
    if (isFortress && store_.apList().empty()) {
        setError(SafeWallMessages::noPartnerForApproval);
        co_return;
    }
    // The model's copy as it is now decides the road.
    const std::optional<SafeWallConfig> config = safeWallConfig_;
    if (!config || config->unlockRule == UnlockRule::selfAccountable) {
        if (!isFortress && !SafeWallWaitTime::length(waitTime)) {
            setError(SafeWallMessages::noWaitChosen);
            co_return;
        }
        co_await saveNow(waitTime, isFortress);
        co_return;
    }
    if (config->unlockRule == UnlockRule::partnerApprove) {
        openApprovalGate(waitTime, isFortress);
        co_return;
    }
    if (!isFortress && shortensTheWait(*config, waitTime)) {
        openTimerGate(*config, waitTime);
        co_return;
    }
    co_await saveNow(waitTime, isFortress);
}

QCoro::Task<void> ConfigureSafeWallViewModel::saveNow(std::int64_t waitTime, bool isFortress)
{
    const QPointer<ConfigureSafeWallViewModel> self(this);
    std::exception_ptr failure;
    try {
        co_await updateConfig(waitTime, isFortress, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        publishFailure(failure);
        setLoading(false);
        co_return;
    }
    // A first save creates the configuration: the refresh makes the next save an update.
    SafeWallConfigStore& store = store_;
    co_await store.fetchConfig();
    if (!self) {
        co_return;
    }
    co_await loadConfig();
    if (self) {
        banner_.setData(
            TKBannerData { std::nullopt, std::string(SafeWallMessages::settingsUpdated), BannerType::success });
    }
}

void ConfigureSafeWallViewModel::openApprovalGate(std::int64_t waitTime, bool isFortress)
{
    const QPointer<ConfigureSafeWallViewModel> self(this);
    auto action = [self, waitTime, isFortress](SafeWallApprovalRequest request) -> QCoro::Task<void> {
        if (!self) {
            return nothingToDo();
        }
        return self->applyApprovedChange(waitTime, isFortress, std::move(request));
    };
    handOver(SafeWallCoordinator::Mode::requestApproval(std::move(action)));
}

QCoro::Task<void> ConfigureSafeWallViewModel::applyApprovedChange(
    std::int64_t waitTime, bool isFortress, SafeWallApprovalRequest request)
{
    const QPointer<ConfigureSafeWallViewModel> self(this);
    co_await updateConfig(waitTime, isFortress, std::move(request));
    if (!self) {
        co_return;
    }
    SafeWallConfigStore& store = store_;
    co_await store.fetchConfig();
    if (self) {
        co_await self->loadConfig();
    }
}

void ConfigureSafeWallViewModel::openTimerGate(const SafeWallConfig& config, std::int64_t waitTime)
{
    const SafeWallSettingsChange change { UnlockRule::timePassed, waitTime };
    SafeWallRepositoryProtocol& repository = safeWallRepository_;
    SafeWallConfigStore& store = store_;
    auto action = [&repository, &store, change] { return SafeWallSettingsChange::run(repository, store, change); };
    handOver(SafeWallCoordinator::Mode::timer(config, std::move(action), change.record()));
}

void ConfigureSafeWallViewModel::handOver(SafeWallCoordinator::Mode mode)
{
    if (!navigateToSafeWall) {
        QST_LOG_WARNING("The Safe Wall gate isn't installed: the settings change is dropped.");
        return;
    }
    navigateToSafeWall(std::move(mode));
}

QCoro::Task<void> ConfigureSafeWallViewModel::loadConfig()
{
    setLoading(true);
    if (const auto& config = store_.safeWallConfig()) {
        safeWallConfig_ = config;
        if (config->unlockRule == UnlockRule::timePassed) {
            setSelectedMode(Mode::guarded);
        } else if (config->unlockRule == UnlockRule::partnerApprove) {
            setSelectedMode(Mode::fortress);
        }
        // Any real wait is shown as it is; a partner-approval configuration carries 0.
        if (config->waitTime && *config->waitTime > 0) {
            setSelectedTime(*config->waitTime);
        }
    }
    // The partners are mirrored with or without a configuration: a new account has partners
    // before its first save.
    std::vector<AccountabilityPartner> partners;
    for (const auto& notification : store_.apList()) {
        partners.push_back(notification.partner);
    }
    apList_ = std::move(partners);
    emit apListChanged();
    // Partner approval cannot be chosen without a partner: the other choice stands selected.
    if (apList_.empty() && selectedMode_ == Mode::fortress) {
        setSelectedMode(Mode::guarded);
    }
    setLoading(false);
    co_return;
}

void ConfigureSafeWallViewModel::reload()
{
    loadConfig();
}

QCoro::Task<void> ConfigureSafeWallViewModel::updateConfig(
    std::int64_t waitTime, bool isFortress, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QPointer<ConfigureSafeWallViewModel> self(this);
    const UnlockRule rule = isFortress ? UnlockRule::partnerApprove : UnlockRule::timePassed;
    const std::optional<std::int64_t> wait = isFortress ? std::nullopt : std::optional<std::int64_t>(waitTime);
    setLoading(true);
    SafeWallRepositoryProtocol& repository = safeWallRepository_;
    try {
        if (!safeWallConfig_) {
            co_await repository.createSafeWallConfig(rule, wait, std::move(approvalRequest));
        } else {
            co_await repository.updateSafeWallConfig(rule, wait, std::move(approvalRequest));
        }
    } catch (...) {
        if (self) {
            self->setLoading(false);
        }
        throw;
    }
    if (self) {
        setLoading(false);
    }
}

void ConfigureSafeWallViewModel::chooseWaitTime(int row)
{
    const auto& minutes = waitTimes_.minutes();
    if (row >= 0 && static_cast<std::size_t>(row) < minutes.size()) {
        setSelectedTime(minutes[static_cast<std::size_t>(row)]);
    }
}

void ConfigureSafeWallViewModel::setSelectedMode(Mode mode)
{
    selectedMode_ = mode;
    emit selectedModeChanged();
}

void ConfigureSafeWallViewModel::setSelectedTime(std::int64_t minutes)
{
    selectedTime_ = minutes;
    waitTimes_.setCurrent(minutes);
    emit selectedTimeChanged();
}

int ConfigureSafeWallViewModel::selectedTimeMinutes() const
{
    return static_cast<int>(
        std::clamp<std::int64_t>(selectedTime_, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString ConfigureSafeWallViewModel::selectedTimeText() const
{
    return SafeWallWaitTime::text(selectedTime_);
}

void ConfigureSafeWallViewModel::publishFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        QST_LOG_ERROR("Saving the Safe Wall settings failed: {}", caught.what());
        errorAlert_.setError(SafeWallMessages::shown(error));
    } catch (...) {
        // Nothing to show for an error that does not describe itself.
        QST_LOG_ERROR("Saving the Safe Wall settings failed with an error that does not describe itself.");
        errorAlert_.setError(std::nullopt);
    }
}

void ConfigureSafeWallViewModel::setError(std::string_view message)
{
    errorAlert_.setError(SafeWallMessages::error(message));
}

void ConfigureSafeWallViewModel::setLoading(bool isLoading)
{
    isLoading_ = isLoading;
    emit isLoadingChanged(isLoading_);
}

} // namespace qst
