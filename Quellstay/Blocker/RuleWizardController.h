#pragma once

#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/Blocker/DayTimePickerModel.h"
#include "Quellstay/Blocker/DurationPickerModel.h"
#include "Quellstay/Blocker/NumberOfTimesPickerModel.h"
#include "Quellstay/Common/SessionScopedState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace qst {

class BlockTabViewModel;
class BlockerConfigStore;
class BlockerTabNavigationFlow;

// The actions of the blocker tab's pages: starting the wizard (add or edit), moving through its
// pages, and the two saves, which send what the wizard gathered to the tab's view model and then
// cut the stack back to the main page. A save runs once at a time: a click while one runs is
// ignored, and so is "Back". Log-out ends the wizard: the next session's tab starts at its main
// page, with nothing of the last one's rule picked. Main thread only; everything given must
// outlive it.
class RuleWizardController : public QObject, public SessionScopedState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(qst::DayTimePickerModel* dayTimePicker READ dayTimePicker CONSTANT)
    Q_PROPERTY(qst::DurationPickerModel* durationPicker READ durationPicker CONSTANT)
    Q_PROPERTY(qst::NumberOfTimesPickerModel* numberOfTimesPicker READ numberOfTimesPicker CONSTANT)

public:
    static constexpr std::string_view nothingSelectedMessage
        = "Please select at least one app or website before continuing.";
    static constexpr std::string_view attemptsTooLowMessage = "Please allow at least 1 opening.";
    static constexpr std::string_view minutesTooLowMessage = "Please allow at least 1 minute.";

    RuleWizardController(BlockTabViewModel& tab, AddCustomRuleViewModel& wizard, BlockerTabNavigationFlow& flow,
        BlockerConfigStore& store, QObject* parent = nullptr);

    bool isSaving() const { return isSaving_; }
    DayTimePickerModel* dayTimePicker() { return &dayTimePicker_; }
    DurationPickerModel* durationPicker() { return &durationPicker_; }
    NumberOfTimesPickerModel* numberOfTimesPicker() { return &numberOfTimesPicker_; }

    // The custom rules page.
    Q_INVOKABLE void addRule();
    Q_INVOKABLE void editRule(const QString& ruleId);
    // A wizard page's "Back": one page back; nothing while a save runs (its page waits for it,
    // and the wizard closes when it ends).
    Q_INVOKABLE void back();
    // The rule type page: an option discards what was picked before.
    Q_INVOKABLE void chooseRuleType(qst::AddCustomRuleViewModel::CustomRuleType type);
    Q_INVOKABLE void ruleTypeNext();
    Q_INVOKABLE void keywordsNext();
    // The app and website picker: a keyword rule is saved here, the others go on.
    Q_INVOKABLE void pickerForward();
    // The when-to-block page: "Always" drops any time window; "During certain times" opens the
    // day-and-time sheet.
    Q_INVOKABLE void chooseWhenToBlock(qst::AddCustomRuleViewModel::WhenToBlockType type);
    Q_INVOKABLE void whenNext();
    // The day-and-time sheet opens on the window last accepted (the rule's, when one is edited).
    // OK stores the window and goes on; Cancel leaves the choice and the window as they were
    // before the sheet opened, and the sheet opens on that window again.
    Q_INVOKABLE void acceptDayTime();
    Q_INVOKABLE void cancelDayTime();
    // The trigger condition page's rows: a limited condition is chosen by its sheet (see there).
    Q_INVOKABLE void chooseTrigger(qst::AddCustomRuleViewModel::TriggerRyleType type);
    // The trigger condition page.
    Q_INVOKABLE void save();

    // The saves, awaitable for tests; both return at once while a save runs.
    QCoro::Task<void> saveCustomKeywordsTriggers();
    QCoro::Task<void> saveCustomTriggers();

    // Log-out.
    void clearSessionState() override;

signals:
    void isSavingChanged();

private:
    void setIsSaving(bool value);
    // The wizard's values as the service takes them, or the refusal to show.
    std::optional<std::string_view> limitRefusal() const;
    std::vector<TriggerTimeInterval> intervals() const;

    BlockTabViewModel& tab_;
    AddCustomRuleViewModel& wizard_;
    BlockerTabNavigationFlow& flow_;
    BlockerConfigStore& store_;
    bool isSaving_ = false;
    // The when-to-block choice and window before the day-and-time sheet opened, for its Cancel.
    AddCustomRuleViewModel::WhenToBlockType whenBeforeSheet_ = AddCustomRuleViewModel::WhenToBlockType::always;
    std::optional<TriggerTimeInterval> windowBeforeSheet_;
    DayTimePickerModel dayTimePicker_;
    DurationPickerModel durationPicker_;
    NumberOfTimesPickerModel numberOfTimesPicker_;
};

} // namespace qst
