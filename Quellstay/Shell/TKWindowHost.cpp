#include "Quellstay/Shell/TKWindowHost.h"

#include "QSTPlatform/linux/X11ActiveWindow.h"
#include "QSTShared/Log.h"
#include "QSTToolKit/PersonInput.h"
#include "Quellstay/Shell/SharedQmlEngine.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>

namespace qst {
namespace {

// Brings a window that the person opened to the front once the window manager has mapped it. A
// raise asked before that reaches no managed window and is lost; a window manager that prevents
// focus stealing may then place the new window under the active one and still give it the focus,
// leaving the keys in a window that nobody sees. Asked again once the window shows, the raise and
// the activation hold; the window draws a frame once it is active (TKWindow), so that the screen
// shows its picture, not what lay there before the raise.
class FrontWhenExposed final : public QObject {
public:
    explicit FrontWhenExposed(QWindow& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Expose && window_.isExposed()) {
            window_.removeEventFilter(this);
            window_.raise();
            window_.requestActivate();
            deleteLater();
        }
        return false;
    }

private:
    QWindow& window_;
};

// Whether a window that `asked` leads to comes to the front with the keys: the person asked for it
// and has not worked in another application since. That is the rule of the window's user time
// (_NET_WM_USER_TIME): a window takes the keys unless the person's last input in the application
// that holds them is later than their last input here (at least the time they asked). Not every
// window manager applies it (openbox gives the keys to a new window of its own whatever its user
// time, but for 0), so the application does: a window that does not take the keys is shown as one
// the application opened by itself.
bool takesTheKeys(const PersonRequest& asked)
{
    if (!asked) {
        return false;
    }
    const quint32 lastInput = PersonInput::lastInputTime();
    const quint32 since = qint32(asked.time() - lastInput) > 0 ? asked.time() : lastInput;
    return !anotherApplicationHadInputSince(since);
}

// The application's window that holds the keys, other than `window`: the one the person works in.
// Only a window of its pages: a shield that the person gave the keys to is none.
QWindow* activeWindowOtherThan(const QWindow& window)
{
    QWindow* active = QGuiApplication::focusWindow();
    while (active && active->parent()) {
        active = active->parent();
    }
    return qobject_cast<TKWindow*>(active) && active != &window && active->isVisible() ? active : nullptr;
}

} // namespace

TKWindowHost::TKWindowHost(QQmlEngine& engine)
    : acquireEngine_([&engine] { return std::shared_ptr<QQmlEngine>(&engine, [](QQmlEngine*) {}); })
{
}

TKWindowHost::TKWindowHost(SharedQmlEngine& engines) : acquireEngine_([&engines] { return engines.acquire(); })
{
}

TKWindowHost::~TKWindowHost()
{
    // A window hides as it is destroyed: that is no close to act on.
    QObject::disconnect(closeWatch_);
}

bool TKWindowHost::show(const ShellPage& page, const PersonRequest& asked)
{
    const bool front = takesTheKeys(asked);
    if (front) {
        // Mapped and activated as the answer to an input made now, whichever road the request took
        // and however long ago the person asked.
        takeInputTimeFromNow();
    }
    if (!window_) {
        std::shared_ptr<QQmlEngine> engine = acquireEngine_();
        window_.reset(new TKWindow(engine.get()));
        // The engine is held until the window is gone, its pages with it.
        QObject::connect(window_.get(), &QObject::destroyed, [engine] {});
        // Closed by the window manager or by its page: nothing keeps a hidden window.
        closeWatch_ = QObject::connect(window_.get(), &QWindow::visibleChanged, window_.get(), [this](bool visible) {
            if (!visible) {
                releaseWindow();
            }
        });
    }
    TKWindow& window = *window_;
    // Sized first, so that the page is made at its size. The window never reaches past the
    // screen's work area: where the page does not fit (a large scale on a small screen), the window
    // takes the work area and the page scrolls in it.
    const QRect available = window.screen() ? window.screen()->availableGeometry() : QRect();
    const QSize size = available.isEmpty() ? page.size : page.size.boundedTo(available.size());
    window.setMinimumSize(size);
    window.setMaximumSize(size);
    window.resize(size);
    window.setPageSize(page.size);
    // A new page each time: the page's own state starts afresh, its view model's stays.
    window.setSource(QUrl());
    window.setInitialProperties(page.initialProperties);
    window.setSource(page.source);
    if (window.status() != QQuickView::Ready) {
        for (const QQmlError& error : window.errors()) {
            QST_LOG_ERROR("The page {} failed to load: {}", page.source.toString(), error.toString());
        }
        return false;
    }
    // Nothing shows focused in a new window: its first control takes the focus, or the control the
    // person left in the last window of this page, which they closed.
    window.focusFirstControl(leftFocus_.source == page.source ? leftFocus_.place : QVariantMap());
    leftFocus_ = {};
    window.setTitle(page.title);
    if (!available.isEmpty()) {
        window.setPosition(available.x() + (available.width() - size.width()) / 2,
            available.y() + (available.height() - size.height()) / 2);
    }
    if (!window.isVisible()) {
        // Opened from another window of ours, it is that window's dialog: the window manager maps
        // it above that window from the start, so that its first frame is drawn where it shows
        // (a window drawn under another and raised later may keep showing what lay there).
        if (QWindow* opener = activeWindowOtherThan(window)) {
            window.setFlags((window.flags() & ~Qt::WindowType_Mask) | Qt::Dialog);
            window.setTransientParent(opener);
        }
        // A window that the application opens by itself (or that the person asked for before they
        // went on in another application) takes no keys from another application: the window
        // manager maps it without the focus (a user time of 0). Otherwise its rules for new
        // windows decide, with the time of the last input as the window's user time.
        window.setProperty("_q_showWithoutActivating", !front && anotherApplicationIsActive());
        if (front) {
            // The first expose follows the window manager's map; it comes once per mapping.
            new FrontWhenExposed(window);
        }
    }
    window.show();
    if (front) {
        bringToFront();
    }
    return true;
}

void TKWindowHost::close()
{
    if (!window_) {
        return;
    }
    QObject::disconnect(closeWatch_);
    window_->close();
    releaseWindow();
    // Closed by its owner, the page ends: the next one starts afresh.
    leftFocus_ = {};
}

void TKWindowHost::releaseWindow()
{
    if (window_) {
        leftFocus_ = { window_->source(), window_->keptFocus() };
        // Only the close watch goes: the engine stays held until the window is gone.
        QObject::disconnect(closeWatch_);
        window_.release()->deleteLater();
    }
}

bool TKWindowHost::isOpen() const
{
    return window_ && window_->isVisible();
}

void TKWindowHost::raise(const PersonRequest& asked)
{
    if (!window_ || !takesTheKeys(asked)) {
        return;
    }
    takeInputTimeFromNow();
    bringToFront();
}

void TKWindowHost::bringToFront()
{
    // A minimised window is not mapped: an activation asked now would wait for a map that never
    // comes. Restored, it is mapped again, and activated then.
    if (window_->windowStates() & Qt::WindowMinimized) {
        window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
    }
    // Once active, it draws itself whole (TKWindow).
    window_->raise();
    window_->requestActivate();
}

} // namespace qst
