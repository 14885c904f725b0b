#pragma once

#include "Quellstay/Blocker/CustomBlockRuleItemViewModel.h"
#include "Quellstay/Blocker/CustomTriggerWordViewModel.h"
#include "Quellstay/Blocker/RuleRowListModel.h"
#include "Quellstay/SafeWall/SafeWallGateHandler.h"
#include "Quellstay/SafeWall/SafeWallGuard.h"
#include "Quellstay/Stores/AppOrWebsiteSuggestionItem.h"

#include "QSTRepository/Protection/SituationEnum.h"
#include "QSTRepository/Protection/TimeframeEnum.h"
#include "QSTRepository/Protection/TriggerBlockModel.h"
#include "QSTRepository/Protection/TriggerTimeInterval.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <string_view>
#include <vector>

namespace qst {

class BlockActionNavigationFlow;
class BlockerConfigStore;
class Clock;
class SafeWallPendingChange;
class SafeWallWaitService;
class Scheduler;
class SafeWallActionCatalog;
class SafeWallConfigStore;
class TriggerBlocksRepositoryProtocol;

// The one view model of the "Block & Monitor" tab, shared with the home tab and the main window.
// It mirrors BlockerConfigStore (the standard rule's two switches, one row per custom rule and
// per custom word, rebuilt whenever the store publishes new lists), switches the standard rule
// and the global blocker and monitor, switches single rules and words, adds, edits and deletes
// rules. The engine follows the store by itself: each change reaches it as one change of the store.
//
// Switching on and adding take effect at once. Switching off, editing and deleting weaken
// protection: they are handed to the Safe Wall gate (navigateToSafeWall) and run only from there.
// Rows and switches always show the store's state: a switch turned off returns to the store's
// state at once and changes when the gate's change has been made and the configuration reloaded;
// a failed switch rebuilds the rows from the store.
//
// isLoading is true while the store works or while any operation of this model is in flight.
// Until the store knows the configuration (isConfigurationKnown), the rows and the standard rule's
// flags say nothing of the protection: the pages show that they wait for the service instead.
//
// One instance lives as long as the process. Main thread only; everything given must outlive it.
class BlockTabViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(bool blockAdultWebsitesAndApps READ blockAdultWebsitesAndApps NOTIFY blockAdultWebsitesAndAppsChanged)
    Q_PROPERTY(
        bool monitorAdultWebsitesAndApps READ monitorAdultWebsitesAndApps NOTIFY monitorAdultWebsitesAndAppsChanged)
    // The standard rule's switches: reading gives the flag, writing starts the change and never
    // stores the value itself.
    Q_PROPERTY(bool blockAdultWebsitesAndAppsManaged READ blockAdultWebsitesAndApps WRITE
            setBlockAdultWebsitesAndAppsManaged NOTIFY blockAdultWebsitesAndAppsChanged)
    Q_PROPERTY(bool monitorAdultWebsitesAndAppsManaged READ monitorAdultWebsitesAndApps WRITE
            setMonitorAdultWebsitesAndAppsManaged NOTIFY monitorAdultWebsitesAndAppsChanged)
    // The main window's alert: the last failure of an operation.
    Q_PROPERTY(qst::ErrorAlertPresenter* error READ errorAlert CONSTANT)
    Q_PROPERTY(QString blockerIdPendingDelete READ blockerIdPendingDeleteText WRITE setBlockerIdPendingDeleteText NOTIFY
            blockerIdPendingDeleteChanged)
    Q_PROPERTY(QString blockerNamePendingDelete READ blockerNamePendingDeleteText WRITE setBlockerNamePendingDeleteText
            NOTIFY blockerNamePendingDeleteChanged)
    Q_PROPERTY(QString customWordPendingDelete READ customWordPendingDeleteText WRITE setCustomWordPendingDeleteText
            NOTIFY customWordPendingDeleteChanged)
    Q_PROPERTY(QAbstractItemModel* customAppOrWebsiteTriggers READ customAppOrWebsiteTriggersModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* customWordsTriggers READ customWordsTriggersModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Whether the store knows the configuration; until it does, no page shows a rule or a switch.
    Q_PROPERTY(bool isConfigurationKnown READ isConfigurationKnown NOTIFY configurationKnownChanged)
    // What the pages say while the configuration is not known.
    Q_PROPERTY(QString waitingText READ waitingText CONSTANT)
    // The standard rule's switch-off waiting at the Safe Wall ("Blocking turns off in 42 min");
    // empty when none waits.
    Q_PROPERTY(QString blockAdultPendingText READ blockAdultPendingText NOTIFY pendingChangesChanged)
    Q_PROPERTY(QString monitorAdultPendingText READ monitorAdultPendingText NOTIFY pendingChangesChanged)
    // The rules and words that the last add created (their ids), until the custom rules page has
    // brought their rows into view; empty when none waits to be shown.
    Q_PROPERTY(QStringList addedRuleIds READ addedRuleIds NOTIFY addedRuleIdsChanged)

public:
    static constexpr std::string_view deleteCustomWordWarning = "[deleteCustomWord] Safewall config isn't available.";
    static constexpr std::string_view missingRuleTargetMessage
        = "Please select an app or website for this rule before saving.";
    static constexpr std::string_view appsAndWebsitesCategory = "appsAndWebsites";
    static constexpr std::string_view wordsCategory = "words";
    static constexpr const char* kWaitingForServiceText = "Your rules show as soon as Quellstay’s service answers.";

    // Builds both row lists from the store at once. `triggersRepository` is the store's own,
    // through which single switches and edits are sent; the catalog must outlive the modes.
    BlockTabViewModel(BlockerConfigStore& blockerConfigStore, SafeWallConfigStore& safeWallConfigStore,
        TriggerBlocksRepositoryProtocol& triggersRepository, const SafeWallActionCatalog& catalog,
        QObject* parent = nullptr);
    ~BlockTabViewModel() override;

    // Opens the gate for a change that must pass it; empty until the main window installs it.
    SafeWallGateHandler navigateToSafeWall;

    bool blockAdultWebsitesAndApps() const { return blockAdultWebsitesAndApps_; }
    bool monitorAdultWebsitesAndApps() const { return monitorAdultWebsitesAndApps_; }
    // On: switched at once, and the configuration reloaded. Off: through the gate.
    void setBlockAdultWebsitesAndAppsManaged(bool value);
    void setMonitorAdultWebsitesAndAppsManaged(bool value);

    // The home tab's play (true) and stop (false). Play sends the activation only while the
    // protection is not active and no activation of it is in flight; stop goes through the gate
    // and only while the protection is active.
    Q_INVOKABLE void updateBlockerStatus(bool status);
    Q_INVOKABLE void updateMonitorStatus(bool status);

    // Switches blocking or monitoring (exactly one given) of a rule ("appsAndWebsites": the rule's
    // id and its trigger's id) or a word ("words": the words document's id and the word's id). On
    // is sent at once; off goes through the gate. Returns at once.
    void updateCustomBlockerOrMonitiorStatus(std::string triggerBlockId, std::string triggerId, std::string category,
        std::optional<bool> blocking, std::optional<bool> monitoring);

    // Creates one rule per item, then reloads the configuration (one change of the store), also
    // when the creation failed part-way. Never fails: a refusal or failure is published in error.
    QCoro::Task<void> addCustomTriggers(std::vector<AppOrWebsiteSuggestionItem> triggers, SituationEnum situation,
        TimeframeEnum timeFrame, std::int64_t openAppMaxAttempts, std::int64_t howLong,
        std::vector<TriggerTimeInterval> intervals);
    // Creates the keywords, watched in `appTriggers` (everywhere when empty); as above.
    QCoro::Task<void> addCustomKeywordsTriggers(
        std::vector<AppOrWebsiteSuggestionItem> keywordsTriggers, std::vector<AppOrWebsiteSuggestionItem> appTriggers);

    const QStringList& addedRuleIds() const { return addedRuleIds_; }
    // The custom rules page has brought the added rows into view.
    Q_INVOKABLE void addedRulesShown();

    // Hands the edit of a rule to the gate: the rule then covers every website and application
    // of `newTriggerData`, in their order, with the given condition, time frame, limits and
    // windows. It keeps `name` when one is given, else takes the first item's name. No item, an
    // item without a name or an invalid website is refused before the gate. A failure of the
    // edit is raised to the gate.
    void editCustomTriggers(std::string triggerBlockId, std::vector<AppOrWebsiteSuggestionItem> newTriggerData,
        SituationEnum situation, TimeframeEnum timeFrame, std::int64_t openAppMaxAttempts, std::int64_t howLong,
        std::vector<TriggerTimeInterval> intervals, std::optional<std::string> name = std::nullopt);
    // Hand the deletion of a rule or of a custom word to the gate; once it has run, the
    // configuration is reloaded.
    void deleteTriggerBlock(std::string triggerBlockId);
    void deleteCustomWord(std::string word);
    // The delete confirmation: deletes the pending rule, else the pending word, and clears it.
    Q_INVOKABLE void confirmPendingDelete();

    // Follows the standard rule's switch-offs that wait at the Safe Wall, for the tab to show;
    // everything given must outlive the model.
    void followPendingChanges(
        SafeWallWaitService& waits, BlockActionNavigationFlow& flow, const Clock& clock, Scheduler& scheduler);
    QString blockAdultPendingText() const;
    QString monitorAdultPendingText() const;
    // Opens the countdown of the waiting switch-off of blocking (true) or monitoring (false).
    Q_INVOKABLE void openPendingChange(bool blocking);

    // Replace the row lists; the store's observations call them.
    void refreshCustomAppOrWebsiteTriggers(const std::vector<TriggerBlockModel>& triggers);
    void refreshCustomWordsTriggers(const std::vector<CustomTriggerWordDataModel>& words);

    std::vector<CustomBlockRuleItemViewModel*> customAppOrWebsiteTriggers() const;
    std::vector<CustomTriggerWordViewModel*> customWordsTriggers() const;
    QAbstractItemModel* customAppOrWebsiteTriggersModel() { return &customAppOrWebsiteTriggers_; }
    QAbstractItemModel* customWordsTriggersModel() { return &customWordsTriggers_; }

    ErrorAlertPresenter* errorAlert() { return &error_; }
    const std::optional<LocalizedAlertError>& error() const { return error_.error(); }
    bool isLoading() const { return storeIsLoading_ || operationsInFlight_ > 0; }
    // Whether the Blocker (the Monitor) is being switched on: from the press until the service
    // has answered.
    bool isActivating(bool isBlocker) const { return isBlocker ? isActivatingBlocker_ : isActivatingMonitor_; }
    bool isConfigurationKnown() const { return configurationKnown_; }
    QString waitingText() const { return QString::fromUtf8(kWaitingForServiceText); }

    const std::optional<std::string>& blockerIdPendingDelete() const { return blockerIdPendingDelete_; }
    void setBlockerIdPendingDelete(std::optional<std::string> id);
    std::string blockerNamePendingDelete;
    const std::optional<std::string>& customWordPendingDelete() const { return customWordPendingDelete_; }
    void setCustomWordPendingDelete(std::optional<std::string> word);

    QString blockerIdPendingDeleteText() const;
    void setBlockerIdPendingDeleteText(const QString& id);
    QString blockerNamePendingDeleteText() const { return QString::fromStdString(blockerNamePendingDelete); }
    void setBlockerNamePendingDeleteText(const QString& name);
    QString customWordPendingDeleteText() const;
    void setCustomWordPendingDeleteText(const QString& word);

signals:
    void blockAdultWebsitesAndAppsChanged();
    void monitorAdultWebsitesAndAppsChanged();
    void blockerIdPendingDeleteChanged();
    void blockerNamePendingDeleteChanged();
    void customWordPendingDeleteChanged();
    void isLoadingChanged();
    void activatingChanged();
    void configurationKnownChanged();
    void pendingChangesChanged();
    void addedRuleIdsChanged();

private:
    enum class Switch { blocker, monitor };
    // Counts one operation in flight for as long as it lives.
    class InFlight;

    void switchStandardRule(Switch which, bool value);
    void updateProtectionStatus(Switch which, bool status);
    bool isProtectionActive(Switch which) const;
    QCoro::Task<void> switchStandardRuleOn(Switch which);
    QCoro::Task<void> activateProtection(Switch which);
    QCoro::Task<void> switchCustomTriggerOn(std::string triggerBlockId, std::string triggerId, std::string category,
        std::optional<bool> blocking, std::optional<bool> monitoring);
    QCoro::Task<void> switchCustomTriggerOff(std::string triggerBlockId, std::string triggerId, std::string category,
        std::optional<bool> blocking, std::optional<bool> monitoring, std::optional<SafeWallApprovalRequest> request);
    QCoro::Task<void> deactivateProtection(Switch which, std::optional<SafeWallApprovalRequest> request);
    QCoro::Task<void> switchStandardRuleOff(Switch which, std::optional<SafeWallApprovalRequest> request);
    QCoro::Task<void> editRule(std::string triggerBlockId, std::string name, std::vector<std::string> siteUrls,
        std::vector<std::string> appNames, SituationEnum situation, TimeframeEnum timeFrame,
        std::int64_t openAppMaxAttempts, std::int64_t howLong, std::vector<TriggerTimeInterval> intervals,
        std::optional<SafeWallApprovalRequest> request);
    QCoro::Task<void> deleteRule(std::string triggerBlockId, std::optional<SafeWallApprovalRequest> request);
    QCoro::Task<void> deleteWord(std::string word, std::optional<SafeWallApprovalRequest> request);
    QCoro::Task<void> reload();
    using GuardedCall = std::function<QCoro::Task<void>(std::optional<SafeWallApprovalRequest>)>;
    // With `record`, the same change described as data: its wait then survives a restart.
    bool guard(GuardedCall call, std::string_view warning = SafeWallGuard::noConfigWarning,
        std::optional<SafeWallActionRecord> record = {});

    void rowToggled(RuleRowModel& row, const std::string& triggerBlockId, const std::string& triggerId,
        std::string_view category, bool isBlockSwitch, bool value);
    void rebuildRows();
    void recomputeAdultFlags();
    void setStoreIsLoading(bool isLoading);
    void setActivating(Switch which, bool activating);
    void beginOperation();
    void endOperation();
    void publishFailure(const std::exception_ptr& failure);

    BlockerConfigStore& blockerConfigStore_;
    SafeWallConfigStore& safeWallConfigStore_;
    TriggerBlocksRepositoryProtocol& triggersRepository_;
    const SafeWallActionCatalog& catalog_;
    bool blockAdultWebsitesAndApps_ = false;
    bool monitorAdultWebsitesAndApps_ = false;
    ErrorAlertPresenter error_;
    std::optional<std::string> blockerIdPendingDelete_;
    std::optional<std::string> customWordPendingDelete_;
    RuleRowListModel customAppOrWebsiteTriggers_;
    RuleRowListModel customWordsTriggers_;
    bool storeIsLoading_ = false;
    bool configurationKnown_ = false;
    int operationsInFlight_ = 0;
    bool isActivatingBlocker_ = false;
    bool isActivatingMonitor_ = false;
    std::unique_ptr<SafeWallPendingChange> pendingBlocking_;
    std::unique_ptr<SafeWallPendingChange> pendingMonitoring_;
    QStringList addedRuleIds_;
};

} // namespace qst
