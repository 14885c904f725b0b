#pragma once

#include "QSTPlatform/linux/AccessibilityBusStatus.h"
#include "QSTPlatform/linux/DesktopEntryLookup.h"
#include "QSTPlatform/linux/ProcessExitWatcher.h"
#include "QSTPlatform/linux/X11ClientWindow.h"
#include "QSTPlatform/linux/X11Monitors.h"
#include "QSTPlatform/Workspace.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace qst {

class X11Connection;

// The workspace of an X11 desktop (XWayland included), read from the X server and the EWMH
// properties that the window manager keeps, through a connection of its own.
//
// - The front application owns the window of _NET_ACTIVE_WINDOW. An application is a process:
//   the one the X server knows at the other end of the window's connection (X-Resource), or the
//   window's _NET_WM_PID when the server cannot tell. Its identifier and name come from the
//   desktop entry that matches the window's WM_CLASS or the program (see DesktopEntryLookup). A
//   window without one is named by its WM_CLASS class, else its instance, else the file name of
//   the process's program; its identifier is that name after kWindowNamePrefix, so that it never
//   passes for a desktop entry's id. The entries are read on a worker: until they have come, no
//   application is named (there is no front application, and the windows seen meanwhile are named
//   when they come), so that a window is never known by a name its entry would not give it.
// - The window list is _NET_CLIENT_LIST_STACKING from the top, with the windows that are mapped,
//   not minimised and on the current desktop; normal and dialog windows are in layer 0, others in
//   the layers below (desktop windows are left out). Window numbers are the client windows' ids.
// - All rectangles are in root window pixels: X11 has one coordinate space, in device pixels,
//   whatever the toolkits' scaling; screens come from RandR in the same pixels. Bounds include
//   the window manager's frame.
// - An application has quit when its process has ended (watched through pidfds); every process
//   that owns a client window is watched from when the workspace sees it.
//
// Without an X display (a Wayland session without XWayland, or none at all) it says so once in
// the log and reports an empty workspace: no front application, no window list, no screens.
//
// Accessibility is the switch of the accessibility bus; each turn of it is reported.
class X11Workspace final : public Workspace {
    Q_OBJECT
public:
    // The layers of the window list.
    static constexpr int kNormalLayer = 0;
    static constexpr int kFloatingLayer = 3;
    static constexpr int kDockLayer = 20;
    static constexpr int kMenuLayer = 101;
    static constexpr int kNotificationLayer = 102;

    // The identifiers of applications without a desktop entry: this prefix and the name.
    static constexpr QLatin1StringView kWindowNamePrefix { "x11:" };

    // Connects to $DISPLAY; names applications from `desktopEntries` (those of the session's
    // folders, DesktopEntrySource::session(), when null) and asks `accessibilityBus` about
    // accessibility.
    explicit X11Workspace(std::unique_ptr<DesktopEntryLookup> desktopEntries = nullptr,
        AccessibilityBusStatus accessibilityBus = AccessibilityBusStatus(), QObject* parent = nullptr);
    ~X11Workspace() override;

    // Whether an X server is there to be read.
    bool isConnected() const;

    std::optional<RunningApplication> frontmostApplication() const override;
    qint64 ownProcessIdentifier() const override;
    std::optional<QVariantList> onScreenWindows() const override;
    std::optional<QString> displayName(const RunningApplication& application) const override;
    quint64 namesGeneration() const override;
    QList<ScreenInfo> screens() const override;
    WindowFullScreenState fullScreenState(qint64 processIdentifier, quint32 windowNumber) const override;
    bool activate(qint64 processIdentifier) override;
    bool forceTerminate(qint64 processIdentifier) override;
    bool isAccessibilityTrusted() const override;

    // Whether the desktop entries that name applications have been read.
    bool hasReadDesktopEntries() const { return desktopEntries_->isReady(); }

    // Whether the workspace watches this process to report its end.
    bool isWatching(qint64 processIdentifier) const { return applications_.contains(processIdentifier); }

    // The layer of a window of this kind.
    static int layerOf(const X11ClientWindow& window);

private:
    struct ApplicationKey {
        qint64 pid;
        QString wmInstance;
        QString wmClass;
        bool operator==(const ApplicationKey&) const = default;
    };
    friend size_t qHash(const ApplicationKey& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.pid, key.wmInstance, key.wmClass);
    }

    bool usable() const;
    // The application of a window with a pid; none until the desktop entries have been read.
    std::optional<RunningApplication> application(const X11ClientWindow& window) const;
    void remember(const RunningApplication& application) const;
    void onProcessExited(qint64 pid);
    void processEvents() const;
    void refreshClients() const;
    void desktopEntriesRead();
    bool ownsClientWindow(qint64 pid) const;

    std::unique_ptr<X11Connection> connection_;
    // The monitors' names, asked for once each.
    mutable X11AtomNames monitorNames_;
    std::unique_ptr<DesktopEntryLookup> desktopEntries_;
    AccessibilityBusStatus accessibilityBus_;
    AccessibilityBusWatch accessibilityBusWatch_;
    std::unique_ptr<ProcessExitWatcher> exits_;
    std::unique_ptr<QSocketNotifier> events_;
    qint64 ownPid_ = 0;

    // The applications seen so far, by process; each is reported when its process ends.
    mutable QHash<qint64, QList<RunningApplication>> applications_;
    // Applications already named, by window class; good while desktopEntriesGeneration_ stays.
    mutable QHash<ApplicationKey, RunningApplication> named_;
    mutable quint64 desktopEntriesGeneration_ = 0;
    // The client windows whose owners are known and watched.
    mutable QHash<quint32, qint64> knownClients_;
    // Whether the last desktop entries that came were a part of the first read: the windows known
    // are named again when it comes whole.
    bool namedByPart_ = false;
    // The active window last read: the next read asks about it together with the active window.
    mutable std::vector<quint32> lastActive_;
    // The stacking list last read: the next read asks about its windows together with the list.
    mutable std::vector<quint32> lastStacking_;
    mutable bool clientsChanged_ = true;
    mutable bool refreshPending_ = false;
    mutable bool lostLogged_ = false;
};

} // namespace qst
