#pragma once

#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"
#include "Quellstay/Blocker/AddCustomRuleViewModel.h"

#include <QObject>

#include <optional>
#include <QtQml/qqmlregistration.h>
#include <string_view>

namespace qst {

// The duration sheet: hours and minutes as typed, turned into the wizard's total of minutes only
// on an accepted OK. OK refuses more than `maxHours` hours and a total of 0 minutes. Opening it
// chooses the condition "stay too long"; Cancel (Escape) leaves the total as it was and gives the
// condition back that was chosen before, so that no duration the person did not take is saved.
// Main thread only; the wizard must outlive it.
class DurationPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(int hour READ hour WRITE setHour NOTIFY changed)
    Q_PROPERTY(int minute READ minute WRITE setMinute NOTIFY changed)
    Q_PROPERTY(qst::ErrorAlertPresenter* error READ errorAlert CONSTANT)

public:
    static constexpr int maxHours = 9'999;
    static constexpr std::string_view tooManyHoursMessage = "Please enter at most 9999 hours.";
    static constexpr std::string_view zeroDurationMessage = "Please enter a duration of at least 1 minute.";

    explicit DurationPickerModel(AddCustomRuleViewModel& wizard, QObject* parent = nullptr);

    // Hours below 0 count as 0; minutes are held to 0..59.
    static int totalMinutesValidated(int hour, int minute);

    int hour() const { return hour_; }
    void setHour(int value);
    int minute() const { return minute_; }
    void setMinute(int value);
    ErrorAlertPresenter* errorAlert() { return &error_; }
    const std::optional<LocalizedAlertError>& error() const { return error_.error(); }

    // Up and Down in the boxes: the hours step within 0..maxHours, the minutes go round 0..59
    // without touching the hours. A value outside its range steps from the nearest end of it.
    Q_INVOKABLE int steppedHour(int hour, int by) const;
    Q_INVOKABLE int steppedMinute(int minute, int by) const;

    // Starts from the wizard's total, chooses the condition and shows the sheet.
    Q_INVOKABLE void open();
    // Writes the total into the wizard and closes the sheet; false, with the error, when refused.
    Q_INVOKABLE bool accept();
    // Closes the sheet with the wizard's condition and total as they were before it opened;
    // nothing while it does not show.
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    AddCustomRuleViewModel& wizard_;
    int hour_ = 0;
    int minute_ = 0;
    AddCustomRuleViewModel::TriggerRyleType conditionBefore_ = AddCustomRuleViewModel::TriggerRyleType::access;
    ErrorAlertPresenter error_;
};

} // namespace qst
