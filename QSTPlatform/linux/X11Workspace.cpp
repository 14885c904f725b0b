#include "QSTPlatform/linux/X11Workspace.h"

#include "QSTPlatform/linux/DesktopEntryLookup.h"
#include "QSTPlatform/linux/ProcessExitWatcher.h"
#include "QSTPlatform/linux/X11ClientWindow.h"
#include "QSTPlatform/linux/X11Connection.h"
#include "QSTPlatform/linux/X11Monitors.h"
#include "QSTPlatform/WindowListKeys.h"
#include "QSTShared/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cstdlib>

namespace qst {

namespace {

// The file name of the program that a process runs, for matching desktop entries.
QString programOf(qint64 pid)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    QString executable = QFileInfo(proc + QStringLiteral("exe")).symLinkTarget();
    if (!executable.isEmpty()) {
        executable = QFileInfo(executable).fileName();
        const QLatin1StringView deleted(" (deleted)");
        if (executable.endsWith(deleted)) {
            executable.chop(deleted.size());
        }
        return executable;
    }
    QFile commandLine(proc + QStringLiteral("cmdline"));
    if (commandLine.open(QIODevice::ReadOnly)) {
        const QByteArray arguments = commandLine.read(4096);
        const QString program = QFileInfo(QString::fromLocal8Bit(arguments.left(arguments.indexOf('\0')))).fileName();
        if (!program.isEmpty()) {
            return program;
        }
    }
    // The kernel's short name of the process, readable even where its program file is not.
    QFile shortName(proc + QStringLiteral("comm"));
    if (shortName.open(QIODevice::ReadOnly)) {
        return QString::fromLocal8Bit(shortName.read(64)).trimmed();
    }
    return QString();
}

xcb_window_t activeWindow(X11Connection& connection)
{
    xcb_connection_t* c = connection.get();
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c,
        xcb_get_property(c, 0, connection.root(), connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 0, 1),
        &error);
    std::free(error);
    xcb_window_t window = XCB_NONE;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return window;
}

QVariantMap boundsEntry(const QRect& frame)
{
    return QVariantMap {
        { WindowListKeys::boundsX, double(frame.x()) },
        { WindowListKeys::boundsY, double(frame.y()) },
        { WindowListKeys::boundsWidth, double(frame.width()) },
        { WindowListKeys::boundsHeight, double(frame.height()) },
    };
}

} // namespace

X11Workspace::X11Workspace(
    std::unique_ptr<DesktopEntryLookup> desktopEntries, AccessibilityBusStatus accessibilityBus, QObject* parent)
    : Workspace(parent),
      // The entries the installed-applications catalogue lists, under the same names, so that
      // rules made from the catalogue match the running application.
      desktopEntries_(desktopEntries ? std::move(desktopEntries) : std::make_unique<DesktopEntryLookup>()),
      accessibilityBus_(std::move(accessibilityBus)),
      accessibilityBusWatch_(accessibilityBus_),
      exits_(std::make_unique<ProcessExitWatcher>()),
      ownPid_(QCoreApplication::applicationPid())
{
    connect(exits_.get(), &ProcessExitWatcher::exited, this, &X11Workspace::onProcessExited);
    connect(&accessibilityBusWatch_, &AccessibilityBusWatch::switched, this, &Workspace::accessibilityTrustChanged);
    desktopEntries_->setReadHandler([this] { desktopEntriesRead(); });

    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")) {
            QST_LOG_WARNING("This is a Wayland session without an X display: the engine can only run under X11 "
                            "(XWayland included), so no window will be observed");
        } else {
            QST_LOG_WARNING("There is no X display (DISPLAY is not set): the engine can only run under X11, so no "
                            "window will be observed");
        }
        return;
    }
    connection_ = X11Connection::open();
    if (!connection_) {
        QST_LOG_WARNING(
            "Cannot connect to the X display {}: no window will be observed", qEnvironmentVariable("DISPLAY"));
        return;
    }

    // The client list changes when windows come and go: their owners are then named and watched.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_->get());
    events_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->get()), QSocketNotifier::Read);
    connect(events_.get(), &QSocketNotifier::activated, this, [this] { processEvents(); });
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] { refreshClients(); });
}

X11Workspace::~X11Workspace()
{
    events_.reset();
}

bool X11Workspace::isConnected() const
{
    return connection_ && !connection_->hasError();
}

bool X11Workspace::usable() const
{
    if (!connection_) {
        return false;
    }
    if (connection_->hasError()) {
        if (!lostLogged_) {
            lostLogged_ = true;
            QST_LOG_ERROR("The connection to the X server is lost: no window will be observed");
            if (events_) {
                events_->setEnabled(false);
            }
        }
        return false;
    }
    return true;
}

void X11Workspace::processEvents() const
{
    if (!usable()) {
        return;
    }
    xcb_connection_t* c = connection_->get();
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (property->window == connection_->root() && property->atom == connection_->ewmh()->_NET_CLIENT_LIST) {
                clientsChanged_ = true;
            }
        }
        std::free(event);
    }
    if (clientsChanged_ && !refreshPending_) {
        refreshPending_ = true;
        QTimer::singleShot(0, this, [this] { refreshClients(); });
    }
}

void X11Workspace::refreshClients() const
{
    refreshPending_ = false;
    if (!usable() || !clientsChanged_) {
        return;
    }
    clientsChanged_ = false;
    const auto clients = readX11WindowList(*connection_, connection_->ewmh()->_NET_CLIENT_LIST);
    if (!clients) {
        processEvents();
        return;
    }
    std::vector<xcb_window_t> unknown;
    QHash<quint32, qint64> stillThere;
    for (const xcb_window_t window : *clients) {
        const auto known = knownClients_.constFind(window);
        if (known != knownClients_.constEnd()) {
            stillThere.insert(window, *known);
        } else {
            unknown.push_back(window);
        }
    }
    knownClients_ = std::move(stillThere);
    if (!unknown.empty()) {
        for (const X11ClientWindow& client :
            readX11ClientWindows(*connection_, unknown, X11ClientWindow::pidField | X11ClientWindow::classField)) {
            // Before the desktop entries have come a window stays unknown, to be named once they
            // have.
            if (const auto named = application(client)) {
                knownClients_.insert(client.window, *client.pid);
                remember(*named);
            }
        }
    }
    // Events read while waiting for the answers are in the queue, where the notifier does not see
    // them.
    processEvents();
}

void X11Workspace::desktopEntriesRead()
{
    // The windows seen before the first read, left unknown, are named now, once; those named by
    // a part of it (the directories read so far), once more when it has come whole. (After a later
    // read the windows already known are named anew as they are asked about.)
    if (namedByPart_) {
        knownClients_.clear();
    }
    namedByPart_ = !desktopEntries_->isReady();
    clientsChanged_ = true;
    refreshClients();
}

std::optional<RunningApplication> X11Workspace::application(const X11ClientWindow& window) const
{
    if (!window.pid || !desktopEntries_->hasEntries()) {
        return std::nullopt;
    }
    if (desktopEntriesGeneration_ != desktopEntries_->generation()) {
        desktopEntriesGeneration_ = desktopEntries_->generation();
        named_.clear();
    }
    const ApplicationKey key { window.pid.value_or(0), window.wmInstance, window.wmClass };
    const auto cached = named_.constFind(key);
    if (cached != named_.constEnd()) {
        return *cached;
    }
    RunningApplication made;
    made.processIdentifier = key.pid;
    const QString program = programOf(key.pid);
    const auto entry = desktopEntries_->match(window.wmInstance, window.wmClass, program);
    if (entry) {
        made.bundleIdentifier = entry->id;
        made.localizedName = entry->name;
    } else {
        // A program without a desktop entry (started from a terminal, an AppImage, an unpacked
        // archive) is checked all the same, under the name its window gives.
        QString name = window.wmClass.trimmed();
        if (name.isEmpty()) {
            name = window.wmInstance.trimmed();
        }
        if (name.isEmpty()) {
            name = program;
        }
        if (!name.isEmpty()) {
            made.bundleIdentifier = kWindowNamePrefix + name;
            made.localizedName = name;
        }
    }
    named_.insert(key, made);
    return made;
}

void X11Workspace::remember(const RunningApplication& application) const
{
    QList<RunningApplication>& known = applications_[application.processIdentifier];
    if (!known.contains(application)) {
        known.append(application);
    }
    exits_->watch(application.processIdentifier);
}

void X11Workspace::onProcessExited(qint64 pid)
{
    const QList<RunningApplication> ended = applications_.take(pid);
    named_.removeIf([pid](const auto& item) { return item.key().pid == pid; });
    // Windows of this pid are read again: the pid may belong to a new process by now.
    knownClients_.removeIf([pid](const auto& item) { return item.value() == pid; });
    for (const RunningApplication& application : ended) {
        emit applicationTerminated(application);
    }
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const
{
    if (!usable()) {
        return std::nullopt;
    }
    // Who owns the active window of last time is asked together with the active window.
    const auto active = readX11ListedWindows(*connection_, connection_->ewmh()->_NET_ACTIVE_WINDOW,
        X11ClientWindow::pidField | X11ClientWindow::classField, lastActive_);
    lastActive_.clear();
    std::optional<RunningApplication> front;
    if (active && !active->empty()) {
        const X11ClientWindow& window = active->front();
        lastActive_.push_back(window.window);
        front = application(window);
        if (front) {
            remember(*front);
        }
    }
    processEvents();
    return front;
}

qint64 X11Workspace::ownProcessIdentifier() const
{
    return ownPid_;
}

int X11Workspace::layerOf(const X11ClientWindow& window)
{
    switch (window.kind) {
    case X11ClientWindow::Kind::normal:
        return kNormalLayer;
    case X11ClientWindow::Kind::floating:
        return kFloatingLayer;
    case X11ClientWindow::Kind::dock:
        return kDockLayer;
    case X11ClientWindow::Kind::menu:
        return kMenuLayer;
    case X11ClientWindow::Kind::notification:
        return kNotificationLayer;
    case X11ClientWindow::Kind::desktop:
        break;
    }
    return -1;
}

std::optional<QVariantList> X11Workspace::onScreenWindows() const
{
    if (!usable()) {
        return std::nullopt;
    }
    const auto listed = readX11ListedWindows(*connection_, connection_->ewmh()->_NET_CLIENT_LIST_STACKING,
        X11ClientWindow::pidField | X11ClientWindow::kindField | X11ClientWindow::stateField
            | X11ClientWindow::visibilityField | X11ClientWindow::frameField,
        lastStacking_);
    lastStacking_.clear();
    if (!listed) {
        processEvents();
        return std::nullopt;
    }
    const std::vector<X11ClientWindow>& windows = *listed;
    for (const X11ClientWindow& window : windows) {
        lastStacking_.push_back(window.window);
    }
    QVariantList list;
    list.reserve(qsizetype(windows.size()));
    // The stacking list runs from the bottom up.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const X11ClientWindow& window = *it;
        if (!window.viewable || window.kind == X11ClientWindow::Kind::desktop) {
            continue;
        }
        QVariantMap entry {
            { WindowListKeys::layer, layerOf(window) },
            { WindowListKeys::number, quint32(window.window) },
        };
        if (window.pid) {
            entry.insert(WindowListKeys::ownerPID, *window.pid);
        }
        if (window.frame) {
            entry.insert(WindowListKeys::bounds, boundsEntry(*window.frame));
        }
        list.append(entry);
    }
    processEvents();
    return list;
}

std::optional<QString> X11Workspace::displayName(const RunningApplication& application) const
{
    if (!application.bundleIdentifier) {
        return std::nullopt;
    }
    const QString& identifier = *application.bundleIdentifier;
    if (identifier.startsWith(kWindowNamePrefix)) {
        const QString name = identifier.mid(kWindowNamePrefix.size());
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }
    if (const auto entry = desktopEntries_->entry(identifier)) {
        return entry->name;
    }
    // The entry went away while the application runs: it keeps the name it was found under.
    if (application.localizedName && !application.localizedName->isEmpty()) {
        return application.localizedName;
    }
    return std::nullopt;
}

quint64 X11Workspace::namesGeneration() const
{
    return desktopEntries_->generation();
}

QList<ScreenInfo> X11Workspace::screens() const
{
    if (!usable()) {
        return {};
    }
    QList<ScreenInfo> result;
    for (const X11Monitor& monitor : readX11Monitors(connection_->get(), connection_->root(), &monitorNames_)) {
        result.append(ScreenInfo { monitor.name, QRectF(monitor.geometry) });
    }
    processEvents();
    return result;
}

WindowFullScreenState X11Workspace::fullScreenState(qint64 processIdentifier, quint32 windowNumber) const
{
    if (!usable()) {
        return {};
    }
    // Only a client window of that application is looked at.
    const auto clients = readX11WindowList(*connection_, connection_->ewmh()->_NET_CLIENT_LIST);
    WindowFullScreenState state;
    if (clients && std::find(clients->begin(), clients->end(), windowNumber) != clients->end()) {
        const X11ClientWindow window = readX11ClientWindows(*connection_, { windowNumber },
            X11ClientWindow::pidField | X11ClientWindow::stateField | X11ClientWindow::frameField)
                                           .front();
        if (window.pid == processIdentifier) {
            state.isFullScreen = window.fullScreen;
            if (window.frame) {
                state.frame = QRectF(*window.frame);
            }
        }
    }
    processEvents();
    return state;
}

bool X11Workspace::activate(qint64 processIdentifier)
{
    if (!usable()) {
        return false;
    }
    const xcb_window_t active = activeWindow(*connection_);
    const auto stacking = readX11WindowList(*connection_, connection_->ewmh()->_NET_CLIENT_LIST_STACKING);
    if (!stacking) {
        processEvents();
        return false;
    }
    const auto windows = readX11ClientWindows(*connection_, *stacking,
        X11ClientWindow::pidField | X11ClientWindow::kindField | X11ClientWindow::visibilityField);
    // The application's top window: a visible normal one if it has one, else its top window of any
    // kind (a minimised one comes back).
    std::optional<xcb_window_t> chosen;
    std::optional<xcb_window_t> fallback;
    for (auto it = windows.rbegin(); it != windows.rend() && !chosen; ++it) {
        if (it->pid != processIdentifier || it->kind == X11ClientWindow::Kind::desktop) {
            continue;
        }
        if (it->kind == X11ClientWindow::Kind::normal && it->viewable) {
            chosen = it->window;
        } else if (!fallback) {
            fallback = it->window;
        }
    }
    if (!chosen) {
        chosen = fallback;
    }
    if (!chosen) {
        QST_LOG_DEBUG("No window to activate for process {}", processIdentifier);
        processEvents();
        return false;
    }
    // As a pager asks: window managers do not hold such a request back as focus stealing.
    xcb_ewmh_request_change_active_window(connection_->ewmh(), connection_->screenNumber(), *chosen,
        XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME, active);
    const bool sent = xcb_flush(connection_->get()) > 0;
    processEvents();
    return sent;
}

bool X11Workspace::ownsClientWindow(qint64 pid) const
{
    const auto clients = readX11WindowList(*connection_, connection_->ewmh()->_NET_CLIENT_LIST);
    if (!clients) {
        return false;
    }
    bool owns = false;
    for (const X11ClientWindow& window :
        readX11ClientWindows(*connection_, *clients, X11ClientWindow::pidField | X11ClientWindow::classField)) {
        if (window.pid == pid) {
            owns = true;
            if (const auto named = application(window)) {
                remember(*named);
            }
        }
    }
    return owns;
}

bool X11Workspace::forceTerminate(qint64 processIdentifier)
{
    if (processIdentifier <= 1 || processIdentifier == ownPid_) {
        QST_LOG_WARNING("Refusing to end process {}: not another application", processIdentifier);
        return false;
    }
    if (!usable()) {
        return false;
    }
    // Only a process that owns a window on this display, asked once its pidfd is open: the pidfd
    // then stands for that very process, even if the pid is reused a moment later.
    const bool sent = ProcessExitWatcher::kill(processIdentifier, [&] { return ownsClientWindow(processIdentifier); });
    if (!sent) {
        QST_LOG_WARNING("Process {} owns no window on this display or could not be ended", processIdentifier);
    }
    processEvents();
    return sent;
}

bool X11Workspace::isAccessibilityTrusted() const
{
    return accessibilityBus_.isEnabled();
}

} // namespace qst
