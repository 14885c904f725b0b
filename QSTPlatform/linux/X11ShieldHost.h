#pragma once

#include "QSTPlatform/linux/X11Monitors.h"
#include "QSTPlatform/ShieldHost.h"

#include <QHash>
#include <QRect>

#include <memory>

namespace qst {

class X11Connection;

// Shield windows on an X11 desktop, through Qt's own connection to the X server:
//
// - frameless, kept above other windows (_NET_WM_STATE_ABOVE), left out of pagers, and never
//   focused by itself: mapped with a user time of 0, so the covered application stays the active
//   one; the window manager may focus it when the person asks (a click, Alt+Tab), as it lists it
//   in task bars and takes input into it;
// - placed in root window pixels, exactly where the window list says: Qt's scaled coordinates
//   are only used to keep Qt informed, the native window gets the exact pixels;
// - a shield whose frame is a whole monitor covers a full-screen window: window managers keep an
//   active full-screen window above every managed window, so such a shield leaves their care
//   (override-redirect) and sits above it, on every desktop; it comes back to their care when
//   it is placed over an ordinary window again;
// - joinAllDesktops() puts a shield on every desktop (_NET_WM_DESKTOP all, sticky); others stay
//   on the desktop of their window.
//
// On another Qt platform than xcb (Wayland) it says so once in the log and only moves and shows
// the windows as Qt can. Main thread only.
class X11ShieldHost final : public ShieldHost {
public:
    X11ShieldHost();
    ~X11ShieldHost() override;

    void create(QWindow& shield) override;
    void setFrame(QWindow& shield, const QRectF& frame) override;
    void orderFront(QWindow& shield) override;
    void joinAllDesktops(QWindow& shield) override;
    void close(QWindow& shield) override;
    void release(QWindow& shield) override;

    // Qt's coordinates of a rectangle in root window pixels, for the screens Qt has now.
    static QRect logicalGeometry(const QRect& native);

private:
    struct Shield {
        bool sticky = false;
        bool coversScreen = false;
        QRect frame;
    };

    Shield& stateOf(QWindow& shield);
    void prepareUnmapped(QWindow& shield, const Shield& state);
    void placeNatively(QWindow& shield, const QRect& frame);
    void setCoversScreen(QWindow& shield, Shield& state, bool coversScreen);
    void raise(QWindow& shield, const Shield& state);

    std::unique_ptr<X11Connection> connection_;
    // The monitors' names, asked for once each.
    X11AtomNames monitorNames_;
    QHash<const QWindow*, Shield> shields_;
};

} // namespace qst
