#include "Quellstay/Shell/TKWindowHost.h"

#include "QSTShared/Log.h"

#include <QQmlEngine>
#include <QScreen>

namespace qst {

TKWindowHost::TKWindowHost(QQmlEngine& engine) : engine_(engine)
{
}

TKWindowHost::~TKWindowHost() = default;

bool TKWindowHost::show(const ShellPage& page)
{
    if (!window_) {
        window_.reset(new TKWindow(&engine_));
    }
    TKWindow& window = *window_;
    // Sized first, so that the page is made at its size.
    window.setMinimumSize(page.size);
    window.setMaximumSize(page.size);
    window.resize(page.size);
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
    window.setTitle(page.title);
    if (QScreen* display = window.screen()) {
        const QRect available = display->availableGeometry();
        window.setPosition(available.x() + (available.width() - page.size.width()) / 2,
            available.y() + (available.height() - page.size.height()) / 2);
    }
    window.show();
    raise();
    return true;
}

void TKWindowHost::close()
{
    if (!window_) {
        return;
    }
    window_->close();
    // Let go later: the window may be closed from a handler of its own page.
    window_.release()->deleteLater();
}

bool TKWindowHost::isOpen() const
{
    return window_ && window_->isVisible();
}

void TKWindowHost::raise()
{
    if (!window_) {
        return;
    }
    window_->raise();
    window_->requestActivate();
}

} // namespace qst
