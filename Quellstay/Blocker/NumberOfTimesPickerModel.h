#pragma once

#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"
#include "Quellstay/Blocker/AddCustomRuleViewModel.h"

#include <QObject>

#include <optional>
#include <QtQml/qqmlregistration.h>
#include <string_view>

namespace qst {

// The number-of-times sheet: a copy of the wizard's limit of openings, written back only on an
// accepted OK (at least 1). Opening it chooses the condition "too many openings"; Cancel (Escape)
// leaves the limit as it was and gives the condition back that was chosen before, so that no limit
// the person did not take is saved. Main thread only; the wizard must outlive it.
class NumberOfTimesPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(qst::ErrorAlertPresenter* error READ errorAlert CONSTANT)

public:
    static constexpr std::string_view invalidValueMessage = "Value must be greater than 0";

    explicit NumberOfTimesPickerModel(AddCustomRuleViewModel& wizard, QObject* parent = nullptr);

    int value() const { return value_; }
    void setValue(int value);
    ErrorAlertPresenter* errorAlert() { return &error_; }
    const std::optional<LocalizedAlertError>& error() const { return error_.error(); }

    // Up and Down in the box: one more or one fewer, never below 1.
    Q_INVOKABLE int stepped(int value, int by) const;

    // Starts from the wizard's limit, chooses the condition and shows the sheet.
    Q_INVOKABLE void open();
    // Writes the limit into the wizard and closes the sheet; false, with the error, when refused.
    Q_INVOKABLE bool accept();
    // Closes the sheet with the wizard's condition and limit as they were before it opened;
    // nothing while it does not show.
    Q_INVOKABLE void cancel();

signals:
    void valueChanged();

private:
    AddCustomRuleViewModel& wizard_;
    int value_ = 1;
    AddCustomRuleViewModel::TriggerRyleType conditionBefore_ = AddCustomRuleViewModel::TriggerRyleType::access;
    ErrorAlertPresenter error_;
};

} // namespace qst
