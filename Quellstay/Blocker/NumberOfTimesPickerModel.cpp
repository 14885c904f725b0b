#include "Quellstay/Blocker/NumberOfTimesPickerModel.h"

#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"

#include <algorithm>
#include <limits>

namespace qst {

NumberOfTimesPickerModel::NumberOfTimesPickerModel(AddCustomRuleViewModel& wizard, QObject* parent)
    : QObject(parent), wizard_(wizard)
{
}

void NumberOfTimesPickerModel::setValue(int value)
{
    if (value_ != value) {
        value_ = value;
        emit valueChanged();
    }
}

int NumberOfTimesPickerModel::stepped(int value, int by) const
{
    return int(std::clamp<long long>((long long)value + by, 1, std::numeric_limits<int>::max()));
}

void NumberOfTimesPickerModel::open()
{
    setValue(wizard_.openAppMaxAttempts());
    error_.setError(std::optional<LocalizedAlertError>());
    if (!wizard_.isNumberOfTimesPickerPresented()) {
        conditionBefore_ = wizard_.triggerType();
    }
    wizard_.setTriggerType(AddCustomRuleViewModel::TriggerRyleType::accessManyTimes);
    wizard_.setIsNumberOfTimesPickerPresented(true);
}

bool NumberOfTimesPickerModel::accept()
{
    if (value_ < 1) {
        error_.setError(SafeWallMessages::error(invalidValueMessage));
        return false;
    }
    wizard_.setOpenAppMaxAttempts(value_);
    wizard_.setIsNumberOfTimesPickerPresented(false);
    return true;
}

void NumberOfTimesPickerModel::cancel()
{
    if (!wizard_.isNumberOfTimesPickerPresented()) {
        return;
    }
    wizard_.setTriggerType(conditionBefore_);
    wizard_.setIsNumberOfTimesPickerPresented(false);
}

} // namespace qst
