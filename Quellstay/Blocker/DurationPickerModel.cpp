#include "Quellstay/Blocker/DurationPickerModel.h"

#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"

#include "QSTShared/Log.h"

#include <algorithm>

namespace qst {

DurationPickerModel::DurationPickerModel(AddCustomRuleViewModel& wizard, QObject* parent)
    : QObject(parent), wizard_(wizard)
{
}

int DurationPickerModel::totalMinutesValidated(int hour, int minute)
{
    // Within maxHours the total fits an int; larger hours are refused before they are used.
    const long long total = (long long)std::max(0, hour) * 60 + std::clamp(minute, 0, 59);
    QST_LOG_DEBUG("Total minutes validated: {}", total);
    return int(std::min<long long>(total, (long long)maxHours * 60 + 59));
}

void DurationPickerModel::setHour(int value)
{
    hour_ = value;
    emit changed();
}

void DurationPickerModel::setMinute(int value)
{
    minute_ = value;
    emit changed();
}

int DurationPickerModel::steppedHour(int hour, int by) const
{
    return int(std::clamp<long long>((long long)std::clamp(hour, 0, maxHours) + by, 0, maxHours));
}

int DurationPickerModel::steppedMinute(int minute, int by) const
{
    return int((((long long)std::clamp(minute, 0, 59) + by) % 60 + 60) % 60);
}

void DurationPickerModel::open()
{
    const int total = std::max(0, wizard_.totalMinutesAllowed());
    hour_ = total / 60;
    minute_ = total % 60;
    error_.setError(std::optional<LocalizedAlertError>());
    emit changed();
    if (!wizard_.isDurationPickerPresented()) {
        conditionBefore_ = wizard_.triggerType();
    }
    wizard_.setTriggerType(AddCustomRuleViewModel::TriggerRyleType::stayTooLong);
    wizard_.setIsDurationPickerPresented(true);
}

bool DurationPickerModel::accept()
{
    if (hour_ > maxHours) {
        error_.setError(SafeWallMessages::error(tooManyHoursMessage));
        return false;
    }
    const int total = totalMinutesValidated(hour_, minute_);
    if (total < 1) {
        error_.setError(SafeWallMessages::error(zeroDurationMessage));
        return false;
    }
    wizard_.setTotalMinutesAllowed(total);
    wizard_.setIsDurationPickerPresented(false);
    return true;
}

void DurationPickerModel::cancel()
{
    if (!wizard_.isDurationPickerPresented()) {
        return;
    }
    wizard_.setTriggerType(conditionBefore_);
    wizard_.setIsDurationPickerPresented(false);
}

} // namespace qst
