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
// - frameless, managed by the window manager, left out of pagers, and never focused by itself:
//   mapped with a user time of 0, so the covered application stays the active one; the window
//   manager may focus it when the person asks (a click, Alt+Tab), as it lists it in task bars and
//   window switchers and takes input into it;
// - placed in root window pixels, exactly where the window list says: Qt's scaled coordinates
//   are only used to keep Qt informed, the native window gets the exact pixels;
// - over an ordinary window, kept above other windows (_NET_WM_STATE_ABOVE);
// - a shield whose frame is a whole monitor covers a full-screen window, which window managers
//   keep above every other window while it (or a window of its own) is active: such a shield is
//   that window's transient (WM_TRANSIENT_FOR), which every EWMH window manager stacks right above
//   its window, in its window's layer and on its window's desktop, as it does a full-screen
//   program's dialog. It is not kept above other windows: a window the person moves to comes in
//   front of the full-screen window and its shield, rather than taking the keys hidden under it.
//   It becomes an ordinary shield again when it is placed over an ordinary window again. A shown
//   shield changes kind while it stays mapped, as EWMH has a client change a mapped window;
// - joinAllDesktops() puts an ordinary shield on every desktop (_NET_WM_DESKTOP all, sticky);
//   others stay on the desktop of their window (an X11 desktop has no full-screen desktop of its
//   own: a full-screen window stays on its desktop, and its shield with it).
//
// On another Qt platform than xcb (Wayland) it says so once in the log and only moves and shows
// the windows as Qt can. Main thread only.
class X11ShieldHost final : public ShieldHost {
public:
    X11ShieldHost();
    ~X11ShieldHost() override;

    void create(QWindow& shield, quint32 coveredWindow) override;
    void setFrame(QWindow& shield, const QRectF& frame) override;
    void orderFront(QWindow& shield) override;
    void joinAllDesktops(QWindow& shield) override;
    void close(QWindow& shield) override;
    void release(QWindow& shield) override;

    // Qt's coordinates of a rectangle in root window pixels, for the screens Qt has now.
    static QRect logicalGeometry(const QRect& native);

private:
    struct Shield {
        // The covered window.
        quint32 covered = 0;
        bool sticky = false;
        bool coversScreen = false;
        QRect frame;
    };

    Shield& stateOf(QWindow& shield);
    void prepareUnmapped(QWindow& shield, const Shield& state);
    void placeNatively(QWindow& shield, const QRect& frame);
    void stayAboveCoveredWindow(QWindow& shield, const Shield& state);
    // Makes a mapped shield the kind that `state` says, without unmapping it.
    void changeKindMapped(QWindow& shield, const Shield& state);
    // The desktop of `window`, or the current one.
    uint32_t desktopOf(quint32 window);

    std::unique_ptr<X11Connection> connection_;
    // The monitors' names, asked for once each.
    X11AtomNames monitorNames_;
    QHash<const QWindow*, Shield> shields_;
};

} // namespace qst
