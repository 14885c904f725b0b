#include "Quellstay/Blocker/RuleWizardController.h"

#include "Quellstay/Blocker/BlockerTabNavigationFlow.h"
#include "Quellstay/Blocker/BlockTabViewModel.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"

#include <QPointer>

namespace qst {

using Kind = BlockerDestination::Kind;

RuleWizardController::RuleWizardController(BlockTabViewModel& tab, AddCustomRuleViewModel& wizard,
    BlockerTabNavigationFlow& flow, BlockerConfigStore& store, QObject* parent)
    : QObject(parent),
      tab_(tab),
      wizard_(wizard),
      flow_(flow),
      store_(store),
      durationPicker_(wizard),
      numberOfTimesPicker_(wizard)
{
}

void RuleWizardController::addRule()
{
    wizard_.reset();
    flow_.push(Kind::addRulePage);
}

void RuleWizardController::back()
{
    if (!isSaving_) {
        flow_.pop();
    }
}

void RuleWizardController::clearSessionState()
{
    flow_.cutBack();
    flow_.sections()->select(0);
    wizard_.reset();
    wizard_.setAddCustomRuleType(AddCustomRuleViewModel::CustomRuleType::appOrWebsites);
    wizard_.setIsDayTimePickerPresented(false);
    wizard_.setIsDurationPickerPresented(false);
    wizard_.setIsNumberOfTimesPickerPresented(false);
    dayTimePicker_.reset();
}

void RuleWizardController::editRule(const QString& ruleId)
{
    wizard_.reset();
    wizard_.setAddCustomRuleType(AddCustomRuleViewModel::CustomRuleType::appOrWebsites);
    wizard_.loadRuleForEdit(ruleId.toStdString(), store_);
    flow_.pushEditing(ruleId);
}

void RuleWizardController::chooseRuleType(AddCustomRuleViewModel::CustomRuleType type)
{
    wizard_.reset();
    wizard_.setAddCustomRuleType(type);
}

void RuleWizardController::ruleTypeNext()
{
    flow_.push(wizard_.addCustomRuleType() == AddCustomRuleViewModel::CustomRuleType::keywords
            ? Kind::selectKeywordsPage
            : Kind::selectAppsOrWebsitesPage);
}

void RuleWizardController::keywordsNext()
{
    if (!wizard_.selectedKeywordsItems().empty()) {
        flow_.push(Kind::selectAppsOrWebsitesPage);
    }
}

void RuleWizardController::pickerForward()
{
    if (!wizard_.canProceed()) {
        return;
    }
    if (wizard_.addCustomRuleType() == AddCustomRuleViewModel::CustomRuleType::keywords) {
        saveCustomKeywordsTriggers();
        return;
    }
    flow_.push(Kind::whenToBlockOrMonitorPage);
}

void RuleWizardController::chooseWhenToBlock(AddCustomRuleViewModel::WhenToBlockType type)
{
    if (type == AddCustomRuleViewModel::WhenToBlockType::always) {
        wizard_.setWhenToBlockType(type);
        wizard_.setTriggerTimeInterval(std::nullopt);
        return;
    }
    if (!wizard_.isDayTimePickerPresented()) {
        whenBeforeSheet_ = wizard_.whenToBlockType();
        windowBeforeSheet_ = wizard_.triggerTimeInterval();
        // The sheet shows the window last accepted, not what was left in it with Cancel.
        dayTimePicker_.open(windowBeforeSheet_);
    }
    wizard_.setWhenToBlockType(type);
    wizard_.setIsDayTimePickerPresented(true);
}

void RuleWizardController::whenNext()
{
    flow_.push(Kind::triggerRuleTypePage);
}

void RuleWizardController::acceptDayTime()
{
    auto interval = dayTimePicker_.accept();
    if (!interval) {
        return;
    }
    wizard_.setWhenToBlockType(AddCustomRuleViewModel::WhenToBlockType::certainTimes);
    wizard_.setTriggerTimeInterval(std::move(interval));
    wizard_.setIsDayTimePickerPresented(false);
    flow_.push(Kind::triggerRuleTypePage);
}

void RuleWizardController::cancelDayTime()
{
    if (!wizard_.isDayTimePickerPresented()) {
        return;
    }
    wizard_.setWhenToBlockType(whenBeforeSheet_);
    wizard_.setTriggerTimeInterval(windowBeforeSheet_);
    wizard_.setIsDayTimePickerPresented(false);
}

void RuleWizardController::chooseTrigger(AddCustomRuleViewModel::TriggerRyleType type)
{
    using Trigger = AddCustomRuleViewModel::TriggerRyleType;
    // A limited condition is chosen by its sheet, which gives back the one before on Cancel.
    if (type == Trigger::stayTooLong) {
        durationPicker_.open();
    } else if (type == Trigger::accessManyTimes) {
        numberOfTimesPicker_.open();
    } else {
        wizard_.setTriggerType(type);
    }
}

void RuleWizardController::save()
{
    saveCustomTriggers();
}

void RuleWizardController::setIsSaving(bool value)
{
    if (isSaving_ != value) {
        isSaving_ = value;
        emit isSavingChanged();
    }
}

std::optional<std::string_view> RuleWizardController::limitRefusal() const
{
    using Trigger = AddCustomRuleViewModel::TriggerRyleType;
    if (wizard_.triggerType() == Trigger::accessManyTimes && wizard_.openAppMaxAttempts() < 1) {
        return attemptsTooLowMessage;
    }
    if (wizard_.triggerType() == Trigger::stayTooLong && wizard_.totalMinutesAllowed() < 1) {
        return minutesTooLowMessage;
    }
    return std::nullopt;
}

std::vector<TriggerTimeInterval> RuleWizardController::intervals() const
{
    // A window chosen earlier means nothing once the rule applies always.
    if (wizard_.whenToBlockType() != AddCustomRuleViewModel::WhenToBlockType::certainTimes
        || !wizard_.triggerTimeInterval()) {
        return {};
    }
    return { *wizard_.triggerTimeInterval() };
}

QCoro::Task<void> RuleWizardController::saveCustomKeywordsTriggers()
{
    if (isSaving_) {
        co_return;
    }
    const QPointer<RuleWizardController> self(this);
    setIsSaving(true);
    wizard_.setIsLoading(true);
    std::vector<AppOrWebsiteSuggestionItem> keywords = wizard_.selectedKeywordsItems();
    std::vector<AppOrWebsiteSuggestionItem> apps;
    if (!wizard_.blockEverywhere()) {
        apps = wizard_.selectedItems();
    }
    co_await tab_.addCustomKeywordsTriggers(std::move(keywords), std::move(apps));
    if (!self) {
        co_return;
    }
    wizard_.setIsLoading(false);
    flow_.cutBack();
    setIsSaving(false);
}

QCoro::Task<void> RuleWizardController::saveCustomTriggers()
{
    if (isSaving_ || wizard_.addCustomRuleType() == AddCustomRuleViewModel::CustomRuleType::keywords) {
        co_return;
    }
    if (const auto refusal = limitRefusal()) {
        wizard_.errorAlert()->setError(SafeWallMessages::error(*refusal));
        co_return;
    }
    const SituationEnum situation = AddCustomRuleViewModel::situation(wizard_.triggerType());
    const TimeframeEnum timeFrame = AddCustomRuleViewModel::timeframe(wizard_.whenToBlockType());
    const std::int64_t attempts = wizard_.openAppMaxAttempts();
    const std::int64_t howLong = std::max(0, wizard_.totalMinutesAllowed());
    std::vector<TriggerTimeInterval> windows = intervals();

    if (const auto& editing = wizard_.triggerBlockIdPendingEdit()) {
        if (wizard_.selectedItems().empty()) {
            wizard_.errorAlert()->setError(SafeWallMessages::error(nothingSelectedMessage));
            co_return;
        }
        // The edit waits behind the Safe Wall; the page does not wait for it.
        tab_.editCustomTriggers(*editing, wizard_.selectedItems(), situation, timeFrame, attempts, howLong,
            std::move(windows), wizard_.editedRuleName());
        flow_.cutBack();
        co_return;
    }

    const QPointer<RuleWizardController> self(this);
    setIsSaving(true);
    std::vector<AppOrWebsiteSuggestionItem> items = wizard_.selectedItems();
    co_await tab_.addCustomTriggers(std::move(items), situation, timeFrame, attempts, howLong, std::move(windows));
    if (!self) {
        co_return;
    }
    flow_.cutBack();
    setIsSaving(false);
}

} // namespace qst
