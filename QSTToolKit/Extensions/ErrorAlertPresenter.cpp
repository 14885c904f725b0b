#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"

namespace qst {

ErrorAlertPresenter::ErrorAlertPresenter(QObject* parent) : QObject(parent)
{
}

void ErrorAlertPresenter::setError(std::optional<LocalizedAlertError> error)
{
    error_ = std::move(error);
    emit errorChanged();
}

void ErrorAlertPresenter::setError(std::exception_ptr error)
{
    setError(LocalizedAlertError::from(std::move(error)));
}

QString ErrorAlertPresenter::title() const
{
    return error_ ? QString::fromStdString(error_->errorDescription().value_or(std::string())) : QString();
}

QString ErrorAlertPresenter::message() const
{
    return error_ ? QString::fromStdString(error_->recoverySuggestion().value_or(std::string())) : QString();
}

void ErrorAlertPresenter::dismiss()
{
    setError(std::optional<LocalizedAlertError>());
}

} // namespace qst
