#include "Quellstay/Blocker/DayTimePickerModel.h"

#include "Quellstay/SafeWall/SafeWallMessages.h"

#include <algorithm>
#include <cstdio>

namespace qst {
namespace {

int minutesSinceMidnight(int hour, int minute, bool isPM)
{
    const int hour24 = isPM ? (hour == 12 ? 12 : hour + 12) : (hour == 12 ? 0 : hour);
    return hour24 * 60 + minute;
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

void DayTimePickerModel::reset()
{
    selectedDays = {};
    startHour = 0;
    startMinute = 0;
    startIsPM = false;
    endHour = 0;
    endMinute = 0;
    endIsPM = false;
    error_.dismiss();
    emit changed();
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
