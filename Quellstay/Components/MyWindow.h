#pragma once

#include <QQuickWindow>

namespace qst {

// A plain window of the platform: it takes the platform window's arguments and passes them on
// unchanged, adding nothing. Nothing in the application makes one today; it stays for screens
// that want an ordinary window rather than a TKWindow.
class MyWindow : public QQuickWindow {
    Q_OBJECT
public:
    using QQuickWindow::QQuickWindow;
};

} // namespace qst
