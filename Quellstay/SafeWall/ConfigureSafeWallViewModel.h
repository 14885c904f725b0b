#pragma once

#include "Quellstay/SafeWall/SafeWallGateHandler.h"
#include "Quellstay/SafeWall/WaitTimeOptionsModel.h"

#include "QSTRepository/Account/AccountabilityPartner.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTRepository/Protection/SafeWallConfig.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"
#include "QSTToolKit/TKBanner/TKBannerPresenter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace qst {

class SafeWallConfigStore;
class SafeWallRepositoryProtocol;
class UserRepositoryProtocol;

// The Safe Wall settings: the user's choice of gate, "Approval from partner" (fortress, unlock
// rule partnerApprove) or "Make me wait" (guarded, timePassed, with a wait in minutes), mirrored
// from SafeWallConfigStore and saved through the Safe Wall repository.
//
// A change that weakens the gate passes the gate in force: under partnerApprove every change
// goes to the partner; under timePassed a shorter wait (or none) waits out the current wait,
// while a longer wait or a move to partner approval is sent at once. Without a configuration, or
// under selfAccountable, the choice is sent at once. Partner approval is never sent without a
// partner to approve.
//
// One instance lives as long as the process. Main thread only; the store and the repositories
// must outlive it.
class ConfigureSafeWallViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    // The page's alert: why a save was refused or failed.
    Q_PROPERTY(qst::ErrorAlertPresenter* errorAlert READ errorAlert CONSTANT)
    // Partner approval can be offered.
    Q_PROPERTY(bool hasPartners READ hasPartners NOTIFY apListChanged)
    // A load or a save runs: the page shows a spinner only.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The page's banner: the success of a save sent at once.
    Q_PROPERTY(qst::TKBannerPresenter* banner READ banner CONSTANT)
    Q_PROPERTY(qst::ConfigureSafeWallViewModel::Mode selectedMode READ selectedMode WRITE setSelectedMode NOTIFY
            selectedModeChanged)
    // The fortress row is selected (the guarded row otherwise, and the time field shows).
    Q_PROPERTY(bool isFortressSelected READ isFortressSelected WRITE setFortressSelected NOTIFY selectedModeChanged)
    Q_PROPERTY(int selectedTime READ selectedTimeMinutes WRITE setSelectedTimeMinutes NOTIFY selectedTimeChanged)
    // The chosen wait named as it is ("45 minutes").
    Q_PROPERTY(QString selectedTimeText READ selectedTimeText NOTIFY selectedTimeChanged)
    // The wait times offered, with their texts.
    Q_PROPERTY(QAbstractItemModel* waitTimes READ waitTimes CONSTANT)

public:
    enum class Mode { fortress, guarded };
    Q_ENUM(Mode)
    // The context the model serves; the application makes only a settings model.
    enum class SafeWallMode { settings, blocker };

    // "Approval from partner" and "Make me wait".
    static QString rawValue(Mode mode);
    static std::optional<Mode> modeFromRawValue(const QString& text);

    // Subscribes to the store and loads its current values at once. `waitTimes` are the minutes
    // the page offers.
    ConfigureSafeWallViewModel(SafeWallConfigStore& store, SafeWallRepositoryProtocol& safeWallRepository,
        UserRepositoryProtocol& userRepository, SafeWallMode safeWallMode, Mode selectedMode,
        std::vector<std::int64_t> waitTimes = { 60, 180, 360 }, QObject* parent = nullptr);

    // Opens the gate for a change that must pass it; empty until the main window installs it.
    SafeWallGateHandler navigateToSafeWall;

    // Saves a choice: partner approval (`isFortress`) or a wait of `waitTime` minutes. Returns at
    // once; the work runs in a task of its own.
    void save(std::int64_t waitTime, bool isFortress);
    // The page's Save: the selected mode with the selected time.
    Q_INVOKABLE void saveSelection();
    // Takes the store's configuration and partners into the model. Never fails.
    QCoro::Task<void> loadConfig();
    // The page appears.
    Q_INVOKABLE void reload();
    // Creates (no configuration known) or updates the configuration. Fails with the repository's
    // error.
    QCoro::Task<void> updateConfig(
        std::int64_t waitTime, bool isFortress, std::optional<SafeWallApprovalRequest> approvalRequest);

    // A row of the wait-time list was chosen.
    Q_INVOKABLE void chooseWaitTime(int row);
    void clearError() { errorAlert_.dismiss(); }
    void clearBanner() { banner_.setData(std::nullopt); }

    const std::optional<SafeWallConfig>& safeWallConfig() const { return safeWallConfig_; }
    const std::vector<AccountabilityPartner>& apList() const { return apList_; }
    bool hasPartners() const { return !apList_.empty(); }
    ErrorAlertPresenter* errorAlert() { return &errorAlert_; }
    // The alert's title; empty while none shows.
    QString error() const { return errorAlert_.isPresented() ? errorAlert_.title() : QString(); }
    bool isLoading() const { return isLoading_; }
    TKBannerPresenter* banner() { return &banner_; }
    const std::optional<TKBannerData>& bannerData() const { return banner_.data(); }
    Mode selectedMode() const { return selectedMode_; }
    void setSelectedMode(Mode mode);
    bool isFortressSelected() const { return selectedMode_ == Mode::fortress; }
    void setFortressSelected(bool fortress) { setSelectedMode(fortress ? Mode::fortress : Mode::guarded); }
    std::int64_t selectedTime() const { return selectedTime_; }
    void setSelectedTime(std::int64_t minutes);
    int selectedTimeMinutes() const;
    void setSelectedTimeMinutes(int minutes) { setSelectedTime(minutes); }
    QString selectedTimeText() const;
    QAbstractItemModel* waitTimes() { return &waitTimes_; }
    SafeWallMode safeWallMode() const { return safeWallMode_; }

signals:
    void apListChanged();
    void isLoadingChanged(bool isLoading);
    void selectedModeChanged();
    void selectedTimeChanged();

private:
    QCoro::Task<void> performSave(std::int64_t waitTime, bool isFortress);
    QCoro::Task<void> saveNow(std::int64_t waitTime, bool isFortress);
    QCoro::Task<void> applyApprovedChange(std::int64_t waitTime, bool isFortress, SafeWallApprovalRequest request);
    void openApprovalGate(std::int64_t waitTime, bool isFortress);
    void openTimerGate(const SafeWallConfig& config, std::int64_t waitTime);
    void handOver(SafeWallCoordinator::Mode mode);
    void publishFailure(const std::exception_ptr& error);
    void setError(std::string_view message);
    void setLoading(bool isLoading);

    SafeWallConfigStore& store_;
    SafeWallRepositoryProtocol& safeWallRepository_;
    UserRepositoryProtocol& userRepository_;
    SafeWallMode safeWallMode_;
    std::optional<SafeWallConfig> safeWallConfig_;
    ErrorAlertPresenter errorAlert_;
    std::vector<AccountabilityPartner> apList_;
    bool isLoading_ = false;
    TKBannerPresenter banner_;
    Mode selectedMode_;
    std::int64_t selectedTime_ = 60;
    WaitTimeOptionsModel waitTimes_;
};

} // namespace qst
