#pragma once

#include "QSTToolKit/TKBanner/TKBannerData.h"
#include "QSTToolKit/TransientPresenter.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace qst {

// A screen's optional banner, as TKBanner of QML shows it. The view model sets the data; the
// banner clears it 5 s after it comes into view, at once on its close button or a tap, and
// leaving the screen cancels the pending clearing (TransientPresenter). While the banner has the
// keyboard's focus or the pointer the clearing waits; 5 s after both left, it clears. Replacing
// the data while the banner is shown changes it in place: the first appearance still closes it.
// Main thread only.
class TKBannerPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isShown READ isShown NOTIFY dataChanged)
    Q_PROPERTY(bool hasTitle READ hasTitle NOTIFY dataChanged)
    Q_PROPERTY(QString title READ title NOTIFY dataChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY dataChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY dataChanged)

public:
    static constexpr std::chrono::milliseconds kLifetime { 5000 };

    // A presenter on the main thread's scheduler.
    explicit TKBannerPresenter(QObject* parent = nullptr);
    explicit TKBannerPresenter(Scheduler& scheduler, QObject* parent = nullptr);

    const std::optional<TKBannerData>& data() const { return data_; }
    // Shows `data`, or hides the banner when absent. Observers hear every call.
    void setData(std::optional<TKBannerData> data);

    bool isShown() const { return data_.has_value(); }
    bool hasTitle() const { return data_ && data_->title; }
    QString title() const;
    QString detail() const;
    QColor backgroundColor() const;

    // Whether the self-dismissal is pending.
    bool isScheduled() const { return transient_.isScheduled(); }

    // The banner view reports its life here.
    Q_INVOKABLE void didAppear() { transient_.didAppear(); }
    Q_INVOKABLE void close() { transient_.close(); }
    Q_INVOKABLE void dismiss() { transient_.dismiss(); }
    Q_INVOKABLE void didDisappear() { transient_.didDisappear(); }
    // Whether the banner has the keyboard's focus or the pointer.
    Q_INVOKABLE void setHeld(bool held) { transient_.setHeld(held); }

signals:
    void dataChanged();

private:
    std::optional<TKBannerData> data_;
    TransientPresenter transient_;
};

} // namespace qst
