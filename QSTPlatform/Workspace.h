#pragma once

#include "QSTPlatform/RunningApplication.h"
#include "QSTPlatform/ScreenInfo.h"
#include "QSTPlatform/WindowFullScreenState.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace qst {

// The running applications and their windows, as the window system reports them.
//
// Coordinates: the window list, the screens and full-screen frames all use one global space, the
// window system's own: origin at the top left of the virtual desktop, y growing downwards, in
// the window system's pixels. ShieldHost places shields in the same space, so a rectangle read
// here covers the same pixels when handed to it, whatever the arrangement and scaling of the
// screens.
//
// Main thread only.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override;

    // The application in front (the owner of the active window); none when there is none.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;

    // The process identifier of this application, by which it recognises itself.
    virtual qint64 ownProcessIdentifier() const = 0;

    // The windows on screen, front to back, without desktop elements: one QVariantMap per window
    // with the keys of WindowListKeys. None when the window system gives no list.
    virtual std::optional<QVariantList> onScreenWindows() const = 0;

    // The name under which the user knows an application (on Linux, from its desktop file); none
    // when it cannot be found.
    virtual std::optional<QString> displayName(const RunningApplication& application) const = 0;

    // Raised each time the names of applications may have changed (on Linux, their desktop entries
    // were read again): a name looked up before may be stale then.
    virtual quint64 namesGeneration() const { return 0; }

    // The screens, the primary screen first.
    virtual QList<ScreenInfo> screens() const = 0;

    // Whether a window of an application is in full-screen mode, and its frame. Not full screen
    // when the window cannot be found or read.
    virtual WindowFullScreenState fullScreenState(qint64 processIdentifier, quint32 windowNumber) const = 0;

    // Brings an application's windows in front of all others and makes it the active
    // application, whichever application is active now. Answers whether the window system took
    // the request.
    virtual bool activate(qint64 processIdentifier) = 0;

    // Ends an application at once, without letting it ask to save. Answers whether the request
    // was accepted; the application may still be running when this returns.
    virtual bool forceTerminate(qint64 processIdentifier) = 0;

    // Whether this process may read the text of other applications' windows. Never asks the user.
    virtual bool isAccessibilityTrusted() const = 0;

signals:
    // An application has quit.
    void applicationTerminated(const qst::RunningApplication& application);
    // Accessibility was granted or withdrawn while the application runs (what
    // isAccessibilityTrusted() answers from now on).
    void accessibilityTrustChanged(bool trusted);
};

} // namespace qst
