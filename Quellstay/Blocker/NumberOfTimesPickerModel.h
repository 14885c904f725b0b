#pragma once

#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"

#include <QObject>

#include <optional>
#include <QtQml/qqmlregistration.h>
#include <string_view>

namespace qst {

class AddCustomRuleViewModel;

// The number-of-times sheet: a copy of the wizard's limit of openings, written back only on an
// accepted OK (at least 1), so Cancel leaves the limit as it was. Main thread only; the wizard
// must outlive it.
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

    Q_INVOKABLE void open();
    Q_INVOKABLE bool accept();
    Q_INVOKABLE void cancel();

signals:
    void valueChanged();

private:
    AddCustomRuleViewModel& wizard_;
    int value_ = 1;
    ErrorAlertPresenter error_;
};

} // namespace qst
