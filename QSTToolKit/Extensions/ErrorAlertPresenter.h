#pragma once

#include "QSTToolKit/Extensions/LocalizedAlertError.h"

#include <QObject>
#include <QString>

#include <exception>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace qst {

// A view model's optional error, as the ErrorAlert of QML shows it: the alert is up exactly while
// an error is held, titled with its description, with its recovery suggestion (or nothing) as the
// message. Its one button calls dismiss(), which clears the error; the alert never clears it
// otherwise. A view model owns one and publishes every error it catches through setError().
// Main thread only.
class ErrorAlertPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY errorChanged)
    Q_PROPERTY(QString title READ title NOTIFY errorChanged)
    Q_PROPERTY(QString message READ message NOTIFY errorChanged)

public:
    explicit ErrorAlertPresenter(QObject* parent = nullptr);

    const std::optional<LocalizedAlertError>& error() const { return error_; }

    // Holds `error` (none clears it). Observers hear every call.
    void setError(std::optional<LocalizedAlertError> error);
    // Holds the wrapper of `error`: an error that is not a localized error clears the alert.
    void setError(std::exception_ptr error);

    bool isPresented() const { return error_.has_value(); }
    QString title() const;
    QString message() const;

    // The alert's button: clears the error.
    Q_INVOKABLE void dismiss();

signals:
    void errorChanged();

private:
    std::optional<LocalizedAlertError> error_;
};

} // namespace qst
