#include "Quellstay/Blocker/BlockTabViewModel.h"

#include "Quellstay/Blocker/ProtectionSwitchOff.h"
#include "Quellstay/SafeWall/SafeWallActionCatalog.h"
#include "Quellstay/SafeWall/SafeWallPendingChange.h"

#include "Quellstay/Blocker/ProtectionStatus.h"
#include "Quellstay/Blocker/RuleEntryValidation.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/Stores/BlockerConfigStore.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTNetwork/SessionError.h"
#include "QSTRepository/Protection/TriggerBlocksRepositoryProtocol.h"
#include "QSTShared/LocalizedError.h"
#include "QSTShared/Log.h"

#include <QPointer>

#include <algorithm>
#include <unordered_set>

#include <utility>

namespace qst {

namespace {

QCoro::Task<void> nothingToDo()
{
    co_return;
}

// The failure's own description, as the alert and the log show it.
std::string describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        if (const auto* localized = dynamic_cast<const LocalizedError*>(&error)) {
            if (auto description = localized->errorDescription()) {
                return *description;
            }
        }
        return error.what();
    } catch (...) {
        return std::string(SafeWallMessages::unknownFailure);
    }
}

// The name a rule gets from the item it covers; absent when the item's own field is missing.
std::optional<std::string> ruleName(const AppOrWebsiteSuggestionItem& item)
{
    std::optional<std::string> name;
    switch (item.type.kind) {
    case SuggestionTypeEnum::Case::app:
        if (item.appInfo) {
            name = item.appInfo->name;
        }
        break;
    case SuggestionTypeEnum::Case::website:
        name = item.websiteURL;
        break;
    case SuggestionTypeEnum::Case::keyword:
        name = item.keyword;
        break;
    }
    if (name && name->empty()) {
        name.reset();
    }
    return name;
}

// The item as a rule may cover it: its website checked and normalised, its name present. The
// message says why an item is refused.
std::optional<std::string_view> checkTarget(AppOrWebsiteSuggestionItem& item)
{
    if (item.websiteURL) {
        std::optional<std::string> website = RuleEntryValidation::website(*item.websiteURL);
        if (!website) {
            return RuleEntryValidation::invalidWebsiteMessage;
        }
        item.websiteURL = std::move(website);
    }
    if (!ruleName(item)) {
        return BlockTabViewModel::missingRuleTargetMessage;
    }
    return std::nullopt;
}

} // namespace

class BlockTabViewModel::InFlight {
public:
    explicit InFlight(BlockTabViewModel* model) : model_(model) { model->beginOperation(); }
    ~InFlight()
    {
        if (model_) {
            model_->endOperation();
        }
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    QPointer<BlockTabViewModel> model_;
};

BlockTabViewModel::BlockTabViewModel(BlockerConfigStore& blockerConfigStore, SafeWallConfigStore& safeWallConfigStore,
    TriggerBlocksRepositoryProtocol& triggersRepository, const SafeWallActionCatalog& catalog, QObject* parent)
    : QObject(parent),
      blockerConfigStore_(blockerConfigStore),
      safeWallConfigStore_(safeWallConfigStore),
      triggersRepository_(triggersRepository),
      catalog_(catalog)
{
    recomputeAdultFlags();
    connect(&blockerConfigStore_, &BlockerConfigStore::isLoadingChanged, this, &BlockTabViewModel::setStoreIsLoading);
    connect(&blockerConfigStore_, &BlockerConfigStore::customTriggersChanged, this,
        [this] { refreshCustomAppOrWebsiteTriggers(blockerConfigStore_.customTriggers()); });
    connect(&blockerConfigStore_, &BlockerConfigStore::customTriggerWordsChanged, this,
        [this] { refreshCustomWordsTriggers(blockerConfigStore_.customTriggerWords()); });
    connect(&blockerConfigStore_, &BlockerConfigStore::configurationKnownChanged, this, [this] {
        if (configurationKnown_ != blockerConfigStore_.isConfigurationKnown()) {
            configurationKnown_ = blockerConfigStore_.isConfigurationKnown();
            emit configurationKnownChanged();
        }
    });
    configurationKnown_ = blockerConfigStore_.isConfigurationKnown();
    setStoreIsLoading(blockerConfigStore_.isLoading());
    rebuildRows();
}

BlockTabViewModel::~BlockTabViewModel() = default;

// The store's loading flag: mirrored, and the standard rule's flags follow the settings.
void BlockTabViewModel::setStoreIsLoading(bool isLoading)
{
    storeIsLoading_ = isLoading;
    emit isLoadingChanged();
    recomputeAdultFlags();
}

void BlockTabViewModel::recomputeAdultFlags()
{
    blockAdultWebsitesAndApps_ = ProtectionStatus::blocksAdultWebsites(blockerConfigStore_);
    emit blockAdultWebsitesAndAppsChanged();
    monitorAdultWebsitesAndApps_ = ProtectionStatus::monitorsAdultWebsites(blockerConfigStore_);
    emit monitorAdultWebsitesAndAppsChanged();
}

void BlockTabViewModel::beginOperation()
{
    ++operationsInFlight_;
    emit isLoadingChanged();
}

void BlockTabViewModel::endOperation()
{
    --operationsInFlight_;
    emit isLoadingChanged();
}

void BlockTabViewModel::publishFailure(const std::exception_ptr& failure)
{
    error_.setError(SafeWallMessages::shown(failure));
}

bool BlockTabViewModel::guard(GuardedCall call, std::string_view warning, std::optional<SafeWallActionRecord> record)
{
    return SafeWallGuard::guard(safeWallConfigStore_, navigateToSafeWall, catalog_,
        SafeWallGuard::Change { std::move(call), std::move(record) }, warning);
}

// Rows

void BlockTabViewModel::refreshCustomAppOrWebsiteTriggers(const std::vector<TriggerBlockModel>& triggers)
{
    const QPointer<BlockTabViewModel> self(this);
    std::vector<RuleRowModel*> rows;
    rows.reserve(triggers.size());
    for (const TriggerBlockModel& rule : triggers) {
        auto toggle = [self](bool isBlockSwitch) {
            return [self, isBlockSwitch](CustomBlockRuleItemViewModel& row) {
                if (!self) {
                    return;
                }
                const TriggerBlockModel& model = row.triggerBlockModel();
                self->rowToggled(row, model.id, model.trigger.triggers.id, appsAndWebsitesCategory, isBlockSwitch,
                    isBlockSwitch ? row.isBlocked() : row.isMonitored());
            };
        };
        rows.push_back(CustomBlockRuleItemViewModel::makeCustomBlockRuleItem(
            rule, blockerConfigStore_, toggle(true), toggle(false)));
    }
    customAppOrWebsiteTriggers_.replace(std::move(rows));
}

void BlockTabViewModel::refreshCustomWordsTriggers(const std::vector<CustomTriggerWordDataModel>& words)
{
    const QPointer<BlockTabViewModel> self(this);
    std::vector<RuleRowModel*> rows;
    rows.reserve(words.size());
    for (const CustomTriggerWordDataModel& word : words) {
        auto toggle = [self](bool isBlockSwitch) {
            return [self, isBlockSwitch](CustomTriggerWordViewModel& row) {
                if (!self) {
                    return;
                }
                const bool value = isBlockSwitch ? row.isBlocked() : row.isMonitored();
                const std::optional<std::string> document = self->blockerConfigStore_.customTriggerWordsDocumentId();
                if (!document) {
                    // No words document to address the change to: nothing is sent.
                    row.restore(CustomTriggerWordViewModel::stateOf(row.customTriggerWord(),
                        ProtectionStatus::isBlockerActive(self->blockerConfigStore_),
                        ProtectionStatus::isMonitorActive(self->blockerConfigStore_)));
                    return;
                }
                self->rowToggled(row, *document, row.customTriggerWord().id, wordsCategory, isBlockSwitch, value);
            };
        };
        rows.push_back(CustomTriggerWordViewModel::makeCustomTriggerWordItem(
            word, blockerConfigStore_, toggle(true), toggle(false)));
    }
    customWordsTriggers_.replace(std::move(rows));
}

void BlockTabViewModel::rebuildRows()
{
    refreshCustomAppOrWebsiteTriggers(blockerConfigStore_.customTriggers());
    refreshCustomWordsTriggers(blockerConfigStore_.customTriggerWords());
}

void BlockTabViewModel::rowToggled(RuleRowModel& row, const std::string& triggerBlockId, const std::string& triggerId,
    std::string_view category, bool isBlockSwitch, bool value)
{
    const std::optional<bool> blocking = isBlockSwitch ? std::optional<bool>(value) : std::nullopt;
    const std::optional<bool> monitoring = isBlockSwitch ? std::nullopt : std::optional<bool>(value);
    // The row's state before the flip: the store's, which the row keeps showing until the change
    // has been made and the lists rebuilt.
    RuleRowModel::State before { row.isBlocked(), row.isBlockerEnabled(), row.isMonitored(), row.isMonitorEnabled() };
    (isBlockSwitch ? before.isBlocked : before.isMonitored) = !value;
    updateCustomBlockerOrMonitiorStatus(triggerBlockId, triggerId, std::string(category), blocking, monitoring);
    if (!value) {
        row.restore(before);
    }
}

std::vector<CustomBlockRuleItemViewModel*> BlockTabViewModel::customAppOrWebsiteTriggers() const
{
    std::vector<CustomBlockRuleItemViewModel*> rows;
    for (RuleRowModel* row : customAppOrWebsiteTriggers_.rows()) {
        rows.push_back(static_cast<CustomBlockRuleItemViewModel*>(row));
    }
    return rows;
}

std::vector<CustomTriggerWordViewModel*> BlockTabViewModel::customWordsTriggers() const
{
    std::vector<CustomTriggerWordViewModel*> rows;
    for (RuleRowModel* row : customWordsTriggers_.rows()) {
        rows.push_back(static_cast<CustomTriggerWordViewModel*>(row));
    }
    return rows;
}

// The standard rule's switches

void BlockTabViewModel::setBlockAdultWebsitesAndAppsManaged(bool value)
{
    switchStandardRule(Switch::blocker, value);
}

void BlockTabViewModel::setMonitorAdultWebsitesAndAppsManaged(bool value)
{
    switchStandardRule(Switch::monitor, value);
}

void BlockTabViewModel::switchStandardRule(Switch which, bool value)
{
    if (value) {
        switchStandardRuleOn(which);
        return;
    }
    const QPointer<BlockTabViewModel> self(this);
    // Described as data where the application registered it: its wait survives a restart, and
    // the tab finds it again.
    std::optional<SafeWallActionRecord> record;
    if (catalog_.contains(std::string(ProtectionSwitchOff::kind))) {
        record = ProtectionSwitchOff::standardRuleRecord(which == Switch::blocker);
    }
    guard(
        [self, which](std::optional<SafeWallApprovalRequest> request) -> QCoro::Task<void> {
            if (!self) {
                return nothingToDo();
            }
            return self->switchStandardRuleOff(which, std::move(request));
        },
        SafeWallGuard::noConfigWarning, std::move(record));
    // The switch goes on showing the flag until the configuration says otherwise.
    if (which == Switch::blocker) {
        emit blockAdultWebsitesAndAppsChanged();
    } else {
        emit monitorAdultWebsitesAndAppsChanged();
    }
}

QCoro::Task<void> BlockTabViewModel::switchStandardRuleOn(Switch which)
{
    const QPointer<BlockTabViewModel> self(this);
    InFlight inFlight(this);
    BlockerConfigStore& store = blockerConfigStore_;
    const bool isBlocker = which == Switch::blocker;
    std::exception_ptr failure;
    try {
        co_await store.updateDefaultTriggerWords(isBlocker ? std::optional<bool>(true) : std::nullopt,
            isBlocker ? std::nullopt : std::optional<bool>(true), std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        QST_LOG_ERROR("❌ Failed to update Adult AppAndWebsites blocker status: {}", describe(failure));
        publishFailure(failure);
    }
    // Whatever happened, the switch shows what the refetched configuration says.
    recomputeAdultFlags();
}

QCoro::Task<void> BlockTabViewModel::switchStandardRuleOff(Switch which, std::optional<SafeWallApprovalRequest> request)
{
    InFlight inFlight(this);
    BlockerConfigStore& store = blockerConfigStore_;
    const bool isBlocker = which == Switch::blocker;
    co_await store.updateDefaultTriggerWords(isBlocker ? std::optional<bool>(false) : std::nullopt,
        isBlocker ? std::nullopt : std::optional<bool>(false), std::move(request));
}

// The global blocker and monitor

void BlockTabViewModel::updateBlockerStatus(bool status)
{
    updateProtectionStatus(Switch::blocker, status);
}

void BlockTabViewModel::updateMonitorStatus(bool status)
{
    updateProtectionStatus(Switch::monitor, status);
}

void BlockTabViewModel::updateProtectionStatus(Switch which, bool status)
{
    if (status) {
        activateProtection(which);
        return;
    }
    // The service's deactivation request switches the protection over: sent while it is off, it
    // would switch it on.
    if (!isProtectionActive(which)) {
        QST_LOG_INFO("The {} is not active: nothing to switch off.", which == Switch::blocker ? "blocker" : "monitor");
        return;
    }
    const QPointer<BlockTabViewModel> self(this);
    // Described as data where the application registered it, so that a wait survives a restart.
    std::optional<SafeWallActionRecord> record;
    if (catalog_.contains(std::string(ProtectionSwitchOff::kind))) {
        record = ProtectionSwitchOff::record(which == Switch::blocker);
    }
    guard(
        [self, which](std::optional<SafeWallApprovalRequest> request) -> QCoro::Task<void> {
            if (!self) {
                return nothingToDo();
            }
            return self->deactivateProtection(which, std::move(request));
        },
        SafeWallGuard::noConfigWarning, std::move(record));
}

bool BlockTabViewModel::isProtectionActive(Switch which) const
{
    return which == Switch::blocker ? ProtectionStatus::isBlockerActive(blockerConfigStore_)
                                    : ProtectionStatus::isMonitorActive(blockerConfigStore_);
}

QCoro::Task<void> BlockTabViewModel::activateProtection(Switch which)
{
    const bool isBlocker = which == Switch::blocker;
    // The request switches the protection over, so it is sent only to switch an inactive
    // protection on, and once: a second tap before the answer would switch it off again.
    if (isActivating(isBlocker) || isProtectionActive(which)) {
        co_return;
    }
    const QPointer<BlockTabViewModel> self(this);
    InFlight inFlight(this);
    setActivating(which, true);
    BlockerConfigStore& store = blockerConfigStore_;
    // The state read and the switch are one change of the store.
    BlockerConfigStore::Change change(store);
    // What the tab shows may be out of date: the service's own state decides whether the request
    // would switch the protection on, or off.
    const std::optional<bool> isActive = co_await ProtectionSwitchOff::readIsActive(store, isBlocker, &change);
    if (!self) {
        co_return;
    }
    if (!isActive || *isActive) {
        setActivating(which, false);
        if (!isActive) {
            error_.setError(SafeWallMessages::error(ProtectionSwitchOff::unreadableStateMessage));
        } else {
            // Already on: nothing is sent, and the tab shows the fresh state.
            QST_LOG_INFO("The {} is already active on the service: nothing sent.", isBlocker ? "blocker" : "monitor");
        }
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await store.deactivateProtection(
            isBlocker ? BlockerConfigStore::Protection::blockingOn : BlockerConfigStore::Protection::monitoring,
            std::nullopt, &change);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    setActivating(which, false);
    if (failure) {
        publishFailure(failure);
        if (isBlocker) {
            QST_LOG_ERROR("Failed to activate global blocker: {}", describe(failure));
        } else {
            QST_LOG_ERROR("Failed to activate global monitoring: {}", describe(failure));
        }
    }
}

void BlockTabViewModel::setActivating(Switch which, bool activating)
{
    bool& flag = which == Switch::blocker ? isActivatingBlocker_ : isActivatingMonitor_;
    if (flag != activating) {
        flag = activating;
        emit activatingChanged();
    }
}

QCoro::Task<void> BlockTabViewModel::deactivateProtection(Switch which, std::optional<SafeWallApprovalRequest> request)
{
    InFlight inFlight(this);
    co_await ProtectionSwitchOff::run(blockerConfigStore_, which == Switch::blocker, std::move(request));
}

// Single rules and words

void BlockTabViewModel::updateCustomBlockerOrMonitiorStatus(std::string triggerBlockId, std::string triggerId,
    std::string category, std::optional<bool> blocking, std::optional<bool> monitoring)
{
    const bool value = blocking ? *blocking : monitoring.value_or(false);
    if (value) {
        switchCustomTriggerOn(
            std::move(triggerBlockId), std::move(triggerId), std::move(category), blocking, monitoring);
        return;
    }
    const QPointer<BlockTabViewModel> self(this);
    guard([self, triggerBlockId, triggerId, category, blocking, monitoring](
              std::optional<SafeWallApprovalRequest> request) -> QCoro::Task<void> {
        if (!self) {
            return nothingToDo();
        }
        return self->switchCustomTriggerOff(
            triggerBlockId, triggerId, category, blocking, monitoring, std::move(request));
    });
}

QCoro::Task<void> BlockTabViewModel::switchCustomTriggerOn(std::string triggerBlockId, std::string triggerId,
    std::string category, std::optional<bool> blocking, std::optional<bool> monitoring)
{
    const QPointer<BlockTabViewModel> self(this);
    InFlight inFlight(this);
    TriggerBlocksRepositoryProtocol& repository = triggersRepository_;
    BlockerConfigStore& store = blockerConfigStore_;
    std::exception_ptr failure;
    try {
        co_await repository.updateCustomTriggerStatus(
            blocking, monitoring, std::move(category), std::move(triggerBlockId), std::move(triggerId), std::nullopt);
        co_await store.fetchConfig();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        if (blocking) {
            QST_LOG_ERROR("❌Failed to update custom blocker status: {}", describe(failure));
        } else {
            QST_LOG_ERROR("❌ Failed to update blocker status: {}", describe(failure));
        }
        publishFailure(failure);
        // The switch that was flipped shows the store's state again.
        rebuildRows();
    }
}

QCoro::Task<void> BlockTabViewModel::switchCustomTriggerOff(std::string triggerBlockId, std::string triggerId,
    std::string category, std::optional<bool> blocking, std::optional<bool> monitoring,
    std::optional<SafeWallApprovalRequest> request)
{
    InFlight inFlight(this);
    TriggerBlocksRepositoryProtocol& repository = triggersRepository_;
    BlockerConfigStore& store = blockerConfigStore_;
    co_await repository.updateCustomTriggerStatus(
        blocking, monitoring, std::move(category), std::move(triggerBlockId), std::move(triggerId), std::move(request));
    // The engine must stop enforcing and reporting what was switched off: it follows the reload.
    co_await store.fetchConfig();
}

// Adding

namespace {

// The reload after an add, so that the lists and the engine show what the service holds now. An
// add that failed unsent, with no rule of it known to the store, left nothing on the service: it
// reloads nothing, where the reload would only wait again for the account that the add waited for.
QCoro::Task<void> reloadAfterAdd(BlockerConfigStore& store, std::exception_ptr failure, bool rulesAppended,
    BlockerConfigStore::Change* change = nullptr)
{
    if (failure && !rulesAppended && failedUnsent(failure)) {
        co_return;
    }
    co_await store.fetchConfig(change);
}

} // namespace

QCoro::Task<void> BlockTabViewModel::addCustomTriggers(std::vector<AppOrWebsiteSuggestionItem> triggers,
    SituationEnum situation, TimeframeEnum timeFrame, std::int64_t openAppMaxAttempts, std::int64_t howLong,
    std::vector<TriggerTimeInterval> intervals)
{
    for (AppOrWebsiteSuggestionItem& item : triggers) {
        if (const auto refusal = checkTarget(item)) {
            error_.setError(SafeWallMessages::error(*refusal));
            co_return;
        }
    }
    const QPointer<BlockTabViewModel> self(this);
    InFlight inFlight(this);
    BlockerConfigStore& store = blockerConfigStore_;
    // The creation and the reload are one change of the store.
    BlockerConfigStore::Change change(store);
    const std::size_t known = store.customTriggers().size();
    std::exception_ptr failure;
    try {
        co_await store.addCustomTriggers(
            std::move(triggers), situation, timeFrame, openAppMaxAttempts, howLong, std::move(intervals), &change);
    } catch (...) {
        failure = std::current_exception();
    }
    // The store appends each rule it has created: those are saved, whatever failed after them.
    std::vector<std::string> saved;
    QStringList added;
    for (std::size_t i = known; i < store.customTriggers().size(); ++i) {
        saved.push_back(store.customTriggers()[i].trigger.triggers.name);
        added.append(QString::fromStdString(store.customTriggers()[i].id));
    }
    // A failure part-way leaves rules on the service: the lists and the engine must show them.
    co_await reloadAfterAdd(store, failure, !added.isEmpty(), &change);
    if (!self) {
        co_return;
    }
    if (!added.isEmpty()) {
        addedRuleIds_ = std::move(added);
        emit addedRuleIdsChanged();
    }
    if (failure) {
        std::string message = describe(failure);
        if (!saved.empty()) {
            std::string names;
            for (const std::string& name : saved) {
                names += (names.empty() ? "\"" : ", \"") + name + "\"";
            }
            message += " Saved: " + names + ".";
        }
        QST_LOG_ERROR("Failed to create custom trigger: {}", message);
        error_.setError(SafeWallMessages::error(message));
    }
}

QCoro::Task<void> BlockTabViewModel::addCustomKeywordsTriggers(
    std::vector<AppOrWebsiteSuggestionItem> keywordsTriggers, std::vector<AppOrWebsiteSuggestionItem> appTriggers)
{
    std::vector<std::string> words;
    for (const AppOrWebsiteSuggestionItem& item : keywordsTriggers) {
        std::optional<std::string> word = RuleEntryValidation::keyword(item.keyword.value_or(std::string()));
        if (!word) {
            error_.setError(SafeWallMessages::error(RuleEntryValidation::invalidKeywordMessage));
            co_return;
        }
        words.push_back(std::move(*word));
    }
    for (AppOrWebsiteSuggestionItem& item : appTriggers) {
        if (const auto refusal = checkTarget(item)) {
            error_.setError(SafeWallMessages::error(*refusal));
            co_return;
        }
    }
    const QPointer<BlockTabViewModel> self(this);
    InFlight inFlight(this);
    BlockerConfigStore& store = blockerConfigStore_;
    // The words that the reload brings and these do not hold are the ones added.
    std::unordered_set<std::string> known;
    for (const CustomTriggerWordDataModel& word : store.customTriggerWords()) {
        known.insert(word.trigger.id);
    }
    std::exception_ptr failure;
    try {
        // Changes no list of the store: the reload below is the one change.
        co_await store.addCustomKeywordTriggers(
            std::move(words), std::move(appTriggers), SituationEnum::openApps, TimeframeEnum::anytime);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await reloadAfterAdd(store, failure, false);
    if (!self) {
        co_return;
    }
    QStringList added;
    for (const CustomTriggerWordDataModel& word : store.customTriggerWords()) {
        if (!known.contains(word.trigger.id)) {
            added.append(QString::fromStdString(word.trigger.id));
        }
    }
    if (!added.isEmpty()) {
        addedRuleIds_ = std::move(added);
        emit addedRuleIdsChanged();
    }
    if (failure) {
        QST_LOG_ERROR("🚫 Failed to create custom trigger: {}", describe(failure));
        publishFailure(failure);
    }
}

void BlockTabViewModel::addedRulesShown()
{
    if (!addedRuleIds_.isEmpty()) {
        addedRuleIds_.clear();
        emit addedRuleIdsChanged();
    }
}

// Editing and deleting

void BlockTabViewModel::editCustomTriggers(std::string triggerBlockId,
    std::vector<AppOrWebsiteSuggestionItem> newTriggerData, SituationEnum situation, TimeframeEnum timeFrame,
    std::int64_t openAppMaxAttempts, std::int64_t howLong, std::vector<TriggerTimeInterval> intervals,
    std::optional<std::string> name)
{
    std::vector<std::string> siteUrls;
    std::vector<std::string> appNames;
    for (AppOrWebsiteSuggestionItem& item : newTriggerData) {
        if (const auto refusal = checkTarget(item)) {
            error_.setError(SafeWallMessages::error(*refusal));
            return;
        }
        // Each site and application once, in the order chosen.
        if (item.websiteURL && std::find(siteUrls.begin(), siteUrls.end(), *item.websiteURL) == siteUrls.end()) {
            siteUrls.push_back(*item.websiteURL);
        }
        if (item.appInfo && !item.appInfo->name.empty()
            && std::find(appNames.begin(), appNames.end(), item.appInfo->name) == appNames.end()) {
            appNames.push_back(item.appInfo->name);
        }
    }
    if (siteUrls.empty() && appNames.empty()) {
        error_.setError(SafeWallMessages::error(missingRuleTargetMessage));
        return;
    }
    if (name) {
        *name = QString::fromStdString(*name).trimmed().toStdString();
    }
    if (!name || name->empty()) {
        name = ruleName(newTriggerData.front());
    }
    if (!name) {
        error_.setError(SafeWallMessages::error(missingRuleTargetMessage));
        return;
    }
    const QPointer<BlockTabViewModel> self(this);
    guard([self, triggerBlockId, name = *name, siteUrls, appNames, situation, timeFrame, openAppMaxAttempts, howLong,
              intervals](std::optional<SafeWallApprovalRequest> request) -> QCoro::Task<void> {
        if (!self) {
            return nothingToDo();
        }
        return self->editRule(triggerBlockId, name, siteUrls, appNames, situation, timeFrame, openAppMaxAttempts,
            howLong, intervals, std::move(request));
    });
}

QCoro::Task<void> BlockTabViewModel::editRule(std::string triggerBlockId, std::string name,
    std::vector<std::string> siteUrls, std::vector<std::string> appNames, SituationEnum situation,
    TimeframeEnum timeFrame, std::int64_t openAppMaxAttempts, std::int64_t howLong,
    std::vector<TriggerTimeInterval> intervals, std::optional<SafeWallApprovalRequest> request)
{
    InFlight inFlight(this);
    TriggerBlocksRepositoryProtocol& repository = triggersRepository_;
    BlockerConfigStore& store = blockerConfigStore_;
    try {
        if (store.interventions().empty()) {
            std::vector<InterventionModel> fetched;
            try {
                fetched = co_await repository.fetchInterventions();
            } catch (const std::exception&) {
                // Without interventions the rule cannot be edited; the error below says so.
            }
            store.setInterventions(std::move(fetched));
        }
        if (!InterventionModel::firstBlankScreen(store.interventions())) {
            throw SessionError::genericError(BlockerConfigStore::kMissingInterventionMessage);
        }
        co_await repository.editTriggerBlockWithRule(std::move(triggerBlockId), std::move(name), std::move(siteUrls),
            std::move(appNames), situation, timeFrame, openAppMaxAttempts, howLong, std::move(intervals),
            std::move(request));
    } catch (...) {
        QST_LOG_ERROR("Failed to create custom trigger: {}", describe(std::current_exception()));
        // The gate shows the failure, in place of its success.
        throw;
    }
    co_await store.fetchConfig();
}

void BlockTabViewModel::deleteTriggerBlock(std::string triggerBlockId)
{
    const QPointer<BlockTabViewModel> self(this);
    guard([self, triggerBlockId](std::optional<SafeWallApprovalRequest> request) -> QCoro::Task<void> {
        if (!self) {
            return nothingToDo();
        }
        return self->deleteRule(triggerBlockId, std::move(request));
    });
}

void BlockTabViewModel::deleteCustomWord(std::string word)
{
    const QPointer<BlockTabViewModel> self(this);
    guard(
        [self, word](std::optional<SafeWallApprovalRequest> request) -> QCoro::Task<void> {
            if (!self) {
                return nothingToDo();
            }
            return self->deleteWord(word, std::move(request));
        },
        deleteCustomWordWarning);
}

QCoro::Task<void> BlockTabViewModel::deleteRule(
    std::string triggerBlockId, std::optional<SafeWallApprovalRequest> request)
{
    InFlight inFlight(this);
    BlockerConfigStore& store = blockerConfigStore_;
    // The store reloads the configuration after the deletion: the engine sees the rule gone.
    co_await store.deleteTriggerBlock(std::move(triggerBlockId), std::move(request));
}

QCoro::Task<void> BlockTabViewModel::deleteWord(std::string word, std::optional<SafeWallApprovalRequest> request)
{
    InFlight inFlight(this);
    BlockerConfigStore& store = blockerConfigStore_;
    std::vector<std::string> words { std::move(word) };
    co_await store.deleteCustomWord(std::move(words), std::move(request));
}

void BlockTabViewModel::confirmPendingDelete()
{
    if (blockerIdPendingDelete_) {
        std::string id = *blockerIdPendingDelete_;
        setBlockerIdPendingDelete(std::nullopt);
        deleteTriggerBlock(std::move(id));
    } else if (customWordPendingDelete_) {
        std::string word = *customWordPendingDelete_;
        setCustomWordPendingDelete(std::nullopt);
        deleteCustomWord(std::move(word));
    }
}

// Pending deletes

void BlockTabViewModel::setBlockerIdPendingDelete(std::optional<std::string> id)
{
    blockerIdPendingDelete_ = std::move(id);
    emit blockerIdPendingDeleteChanged();
}

void BlockTabViewModel::setCustomWordPendingDelete(std::optional<std::string> word)
{
    customWordPendingDelete_ = std::move(word);
    emit customWordPendingDeleteChanged();
}

QString BlockTabViewModel::blockerIdPendingDeleteText() const
{
    return blockerIdPendingDelete_ ? QString::fromStdString(*blockerIdPendingDelete_) : QString();
}

void BlockTabViewModel::setBlockerIdPendingDeleteText(const QString& id)
{
    setBlockerIdPendingDelete(id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString()));
}

void BlockTabViewModel::setBlockerNamePendingDeleteText(const QString& name)
{
    blockerNamePendingDelete = name.toStdString();
    emit blockerNamePendingDeleteChanged();
}

QString BlockTabViewModel::customWordPendingDeleteText() const
{
    return customWordPendingDelete_ ? QString::fromStdString(*customWordPendingDelete_) : QString();
}

void BlockTabViewModel::setCustomWordPendingDeleteText(const QString& word)
{
    setCustomWordPendingDelete(word.isEmpty() ? std::nullopt : std::optional<std::string>(word.toStdString()));
}

// Waiting switch-offs

void BlockTabViewModel::followPendingChanges(
    SafeWallWaitService& waits, BlockActionNavigationFlow& flow, const Clock& clock, Scheduler& scheduler)
{
    pendingBlocking_ = std::make_unique<SafeWallPendingChange>(waits, flow, clock, scheduler,
        ProtectionSwitchOff::standardRuleRecord(true), QStringLiteral("Blocking turns off"));
    pendingMonitoring_ = std::make_unique<SafeWallPendingChange>(waits, flow, clock, scheduler,
        ProtectionSwitchOff::standardRuleRecord(false), QStringLiteral("Monitoring turns off"));
    connect(pendingBlocking_.get(), &SafeWallPendingChange::changed, this, &BlockTabViewModel::pendingChangesChanged);
    connect(pendingMonitoring_.get(), &SafeWallPendingChange::changed, this, &BlockTabViewModel::pendingChangesChanged);
    emit pendingChangesChanged();
}

QString BlockTabViewModel::blockAdultPendingText() const
{
    return pendingBlocking_ ? pendingBlocking_->text() : QString();
}

QString BlockTabViewModel::monitorAdultPendingText() const
{
    return pendingMonitoring_ ? pendingMonitoring_->text() : QString();
}

void BlockTabViewModel::openPendingChange(bool blocking)
{
    const auto& pending = blocking ? pendingBlocking_ : pendingMonitoring_;
    if (pending) {
        pending->show();
    }
}

} // namespace qst
