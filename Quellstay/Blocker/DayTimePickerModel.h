#pragma once

#include "QSTRepository/Protection/TriggerTimeInterval.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"

#include <QObject>

#include <array>
#include <optional>
#include <QtQml/qqmlregistration.h>
#include <string_view>
#include <variant>

namespace qst {

// The day-and-time sheet: weekdays and a start and an end time in 12-hour form, where midnight
// reads 12 AM and noon 12 PM. It opens on the window last accepted (none: no day, both times
// 12:00 AM), so that edits left with Cancel never come back. OK checks the entries in a fixed
// order (days, start hour, end hour, start minute, end minute, identical times; an end before the
// start crosses midnight) and builds the time window. Main thread only.
class DayTimePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(int startHour MEMBER startHour NOTIFY changed)
    Q_PROPERTY(int startMinute MEMBER startMinute NOTIFY changed)
    Q_PROPERTY(bool startIsPM MEMBER startIsPM NOTIFY changed)
    Q_PROPERTY(int endHour MEMBER endHour NOTIFY changed)
    Q_PROPERTY(int endMinute MEMBER endMinute NOTIFY changed)
    Q_PROPERTY(bool endIsPM MEMBER endIsPM NOTIFY changed)
    Q_PROPERTY(qst::ErrorAlertPresenter* error READ errorAlert CONSTANT)

public:
    // Monday first; the raw texts the service takes, and the buttons' labels.
    static constexpr std::array<std::string_view, 7> weekdayNames
        = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };
    static constexpr std::array<std::string_view, 7> weekdayLabels = { "M", "T", "W", "TH", "F", "ST", "S" };

    static constexpr std::string_view noDaysSelectedMessage = "Please select at least one day.";
    static constexpr std::string_view identicalTimesMessage = "Start and end times cannot be the same.";
    static constexpr std::string_view invalidMinuteMessage = "Minute must be between 0 and 59.";
    static constexpr std::string_view invalidHourMessage = "Hour must be between 1 and 12.";

    explicit DayTimePickerModel(QObject* parent = nullptr);

    std::array<bool, 7> selectedDays {};
    int startHour = 12;
    int startMinute = 0;
    bool startIsPM = false;
    int endHour = 12;
    int endMinute = 0;
    bool endIsPM = false;

    // The entries of `window` (its days, and its times read in UTC on the 12-hour clock), or the
    // starting ones without a window; no error shown; announced as one change. A day or a time
    // that cannot be read starts as when there is no window.
    void open(const std::optional<TriggerTimeInterval>& window);
    // Back to no day and both times 12:00 AM, with no error shown; announced as one change.
    void reset();

    // The keys of the hour and minute boxes. An hour box reads the 12-hour clock: typed 0 is 12
    // (12 AM is midnight), and Up and Down go round 1..12 (12, then 1) without touching AM/PM.
    // Minutes go round 0..59 without touching the hour. A value outside its range steps from the
    // nearest end of it.
    Q_INVOKABLE int enteredHour(int typed) const;
    Q_INVOKABLE int steppedHour(int hour, int by) const;
    Q_INVOKABLE int steppedMinute(int minute, int by) const;

    Q_INVOKABLE void toggleDay(int day);
    Q_INVOKABLE bool isDaySelected(int day) const;
    Q_INVOKABLE QString dayLabel(int day) const;
    // The day's whole name ("Thursday"): what a screen reader says for its button.
    Q_INVOKABLE QString dayName(int day) const;

    // The first failed check's message, or the window.
    std::variant<std::string_view, TriggerTimeInterval> makeTriggerTimeInterval() const;

    ErrorAlertPresenter* errorAlert() { return &error_; }
    const std::optional<LocalizedAlertError>& error() const { return error_.error(); }
    // The window, or none with the alert's error.
    std::optional<TriggerTimeInterval> accept();

signals:
    void changed();

private:
    ErrorAlertPresenter error_;
};

} // namespace qst
