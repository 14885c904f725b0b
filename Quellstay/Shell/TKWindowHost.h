#pragma once

#include "Quellstay/Components/TKWindow.h"
#include "Quellstay/Shell/WindowHost.h"

#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlEngine;

namespace qst {

class SharedQmlEngine;

// A coordinator's window as a TKWindow whose pages the application's one QML engine makes. The
// window, and with it its page, is let go whenever it closes, also when the person closes it
// through the window manager; the next show makes a new one. A page shown again after the person
// closed its window takes the focus back where they left it.
class TKWindowHost final : public WindowHost {
public:
    // Pages made by `engine`, which must outlive the host.
    explicit TKWindowHost(QQmlEngine& engine);
    // Pages made by the shared engine, held while the window lives; `engines` must outlive the host.
    explicit TKWindowHost(SharedQmlEngine& engines);
    ~TKWindowHost() override;

    bool show(const ShellPage& page, const PersonRequest& asked) override;
    void close() override;
    bool isOpen() const override;
    void raise(const PersonRequest& asked) override;

    // The window; none before the first show and after a close.
    TKWindow* window() const { return window_.get(); }

private:
    // Lets the window go later: it may be closed from a handler of its own page.
    void releaseWindow();
    // Brings the open window to the front and asks for the keys.
    void bringToFront();

    std::function<std::shared_ptr<QQmlEngine>()> acquireEngine_;
    std::unique_ptr<TKWindow> window_;
    // Lets the window go when it is hidden (closed by the window manager or its page).
    QMetaObject::Connection closeWatch_;
    // Where the focus was in the last window as it closed, and the page it showed.
    struct LeftFocus {
        QUrl source;
        QVariantMap place;
    };
    LeftFocus leftFocus_;
};

} // namespace qst
