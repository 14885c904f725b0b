#pragma once

#include "QSTToolKit/TKBanner/TKBannerData.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <optional>

namespace qst {

// The main window's warnings that the person must act on (a sign-in that the keyring did not
// keep): each stays above the content until the person closes it. It never hides by itself, and
// nothing else replaces it: the passing banner (TKBannerPresenter) floats beside it, and a warning
// that comes while another is shown waits for its close, in order. A warning that is shown or
// waits already is not added twice. Main thread only.
class WarningQueue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window's content makes its warnings")
    Q_PROPERTY(bool isShown READ isShown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed)

public:
    using QObject::QObject;

    // Shows `warning`, or queues it behind the one shown.
    void add(TKBannerData warning);
    // The warning shown; none when there is none.
    const std::optional<TKBannerData>& current() const { return current_; }
    // The warnings that wait behind it.
    std::size_t waitingCount() const { return waiting_.size(); }
    // Forgets every warning (log-out: they were the last session's).
    void clear();

    bool isShown() const { return current_.has_value(); }
    // The title and the detail as one text, as the banner reads.
    QString text() const;
    QColor backgroundColor() const;

    // The person closed the warning shown: the next one shows.
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    std::optional<TKBannerData> current_;
    std::deque<TKBannerData> waiting_;
};

} // namespace qst
