#include "Quellstay/Blocker/DayTimePickerModel.h"

#include "Quellstay/SafeWall/SafeWallMessages.h"

#include "QSTShared/Log.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

namespace qst {
namespace {

int minutesSinceMidnight(int hour, int minute, bool isPM)
{
    const int hour24 = isPM ? (hour == 12 ? 12 : hour + 12) : (hour == 12 ? 0 : hour);
    return hour24 * 60 + minute;
}

// `value` brought into first..last, then moved `by` round that range.
int stepRound(int value, int by, int first, int last)
{
    const long long size = last - first + 1;
    const long long from = std::clamp(value, first, last) - first;
    return first + int((((from + by) % size) + size) % size);
}

// The 12-hour hour and whether it is PM, of the 24-hour `hour` (0 is 12 AM, 12 is 12 PM).
std::pair<int, bool> twelveHour(int hour)
{
    const int twelve = hour % 12;
    return { twelve == 0 ? 12 : twelve, hour >= 12 };
}

// The fixed date with the picked clock time, read as UTC.
std::string timeText(int minutes)
{
    char text[48];
    std::snprintf(text, sizeof text, "2025-12-12T%02d:%02d:00.000Z", minutes / 60, minutes % 60);
    return text;
}

} // namespace

DayTimePickerModel::DayTimePickerModel(QObject* parent) : QObject(parent)
{
}

void DayTimePickerModel::open(const std::optional<TriggerTimeInterval>& window)
{
    selectedDays = {};
    startHour = 12;
    startMinute = 0;
    startIsPM = false;
    endHour = 12;
    endMinute = 0;
    endIsPM = false;
    if (window) {
        for (const std::string& name : window->days) {
            if (const auto number = TriggerTimeInterval::weekdayNumber(name)) {
                // Sunday is 1, Saturday 7; the sheet starts its week on Monday.
                selectedDays[std::size_t((*number + 5) % 7)] = true;
            } else {
                QST_LOG_WARNING("A time window's day \"{}\" is not a weekday; the sheet leaves it out.", name);
            }
        }
        const auto readTime = [](const std::optional<QDateTime>& moment, int& hour, int& minute, bool& isPM) {
            if (!moment) {
                return false;
            }
            const QTime time = moment->toUTC().time();
            std::tie(hour, isPM) = twelveHour(time.hour());
            minute = time.minute();
            return true;
        };
        if (!readTime(window->startDate(), startHour, startMinute, startIsPM)) {
            QST_LOG_WARNING("A time window's start \"{}\" cannot be read; the sheet starts it at 12:00 AM.",
                window->startingAtTime);
        }
        if (!readTime(window->endDate(), endHour, endMinute, endIsPM)) {
            QST_LOG_WARNING(
                "A time window's end \"{}\" cannot be read; the sheet starts it at 12:00 AM.", window->untilTime);
        }
    }
    error_.dismiss();
    emit changed();
}

void DayTimePickerModel::reset()
{
    open(std::nullopt);
}

int DayTimePickerModel::enteredHour(int typed) const
{
    return typed == 0 ? 12 : typed;
}

int DayTimePickerModel::steppedHour(int hour, int by) const
{
    return stepRound(enteredHour(hour), by, 1, 12);
}

int DayTimePickerModel::steppedMinute(int minute, int by) const
{
    return stepRound(minute, by, 0, 59);
}

void DayTimePickerModel::toggleDay(int day)
{
    if (day >= 0 && day < int(selectedDays.size())) {
        selectedDays[std::size_t(day)] = !selectedDays[std::size_t(day)];
        emit changed();
    }
}

bool DayTimePickerModel::isDaySelected(int day) const
{
    return day >= 0 && day < int(selectedDays.size()) && selectedDays[std::size_t(day)];
}

QString DayTimePickerModel::dayLabel(int day) const
{
    if (day < 0 || day >= int(weekdayLabels.size())) {
        return {};
    }
    const std::string_view label = weekdayLabels[std::size_t(day)];
    return QString::fromLatin1(label.data(), qsizetype(label.size()));
}

QString DayTimePickerModel::dayName(int day) const
{
    if (day < 0 || day >= int(weekdayNames.size())) {
        return {};
    }
    const std::string_view name = weekdayNames[std::size_t(day)];
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

std::variant<std::string_view, TriggerTimeInterval> DayTimePickerModel::makeTriggerTimeInterval() const
{
    const auto hourValid = [](int hour) { return hour >= 1 && hour <= 12; };
    const auto minuteValid = [](int minute) { return minute >= 0 && minute <= 59; };
    if (std::none_of(selectedDays.begin(), selectedDays.end(), [](bool selected) { return selected; })) {
        return noDaysSelectedMessage;
    }
    if (!hourValid(startHour) || !hourValid(endHour)) {
        return invalidHourMessage;
    }
    if (!minuteValid(startMinute) || !minuteValid(endMinute)) {
        return invalidMinuteMessage;
    }
    const int start = minutesSinceMidnight(startHour, startMinute, startIsPM);
    const int end = minutesSinceMidnight(endHour, endMinute, endIsPM);
    if (start == end) {
        return identicalTimesMessage;
    }
    TriggerTimeInterval interval;
    for (std::size_t day = 0; day < selectedDays.size(); ++day) {
        if (selectedDays[day]) {
            interval.days.emplace_back(weekdayNames[day]);
        }
    }
    std::sort(interval.days.begin(), interval.days.end());
    interval.startingAtTime = timeText(start);
    interval.untilTime = timeText(end);
    return interval;
}

std::optional<TriggerTimeInterval> DayTimePickerModel::accept()
{
    auto result = makeTriggerTimeInterval();
    if (const auto* message = std::get_if<std::string_view>(&result)) {
        error_.setError(SafeWallMessages::error(*message));
        return std::nullopt;
    }
    return std::get<TriggerTimeInterval>(std::move(result));
}

} // namespace qst
