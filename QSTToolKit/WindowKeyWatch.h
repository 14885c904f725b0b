#pragma once

#include <QPointer>
#include <QQuickWindow>

class QEvent;

namespace qst {

// The keys of one window, for an item's event filter that wants them only at times (a part that
// waits, a banner that covers its page): the filter stands on the window named last, and on no
// other. Main thread only.
class WindowKeyWatch {
public:
    explicit WindowKeyWatch(QObject* filter) : filter_(filter) { }
    WindowKeyWatch(const WindowKeyWatch&) = delete;
    WindowKeyWatch& operator=(const WindowKeyWatch&) = delete;
    ~WindowKeyWatch() { watch(nullptr); }

    // The keys of `window` from now on; none: no window's.
    void watch(QQuickWindow* window);
    // The window whose keys are watched, if any.
    QQuickWindow* window() const { return window_; }
    // Whether `event`, which the filter saw on `watched`, is a key pressed or released in the
    // watched window.
    bool isKeyOf(const QObject* watched, const QEvent* event) const;

private:
    QObject* const filter_;
    QPointer<QQuickWindow> window_;
};

} // namespace qst
