#pragma once

// A workspace scripted by the test: the front application, the window lists of successive
// calls, display names, screens, full-screen windows and trust; it records activations and
// terminations, and terminate() reports an application quitting.
//
// Header-only, so that test programs that link QSTPlatform can use it while QSTTestSupport does
// not depend on QSTPlatform.

#include "QSTPlatform/WindowListKeys.h"
#include "QSTPlatform/Workspace.h"

#include <QHash>
#include <QQueue>
#include <QRectF>
#include <QVariantMap>

namespace qst::test {

class FakeWorkspace : public Workspace {
public:
    // The front application of every call once `frontQueue` is empty.
    std::optional<RunningApplication> front;
    // Front applications of the next calls, one per call (a front app that changes between ticks).
    mutable QQueue<std::optional<RunningApplication>> frontQueue;
    qint64 ownPid = 4242;
    // The window list of every call once `windowListQueue` is empty.
    std::optional<QVariantList> windows;
    mutable QQueue<std::optional<QVariantList>> windowListQueue;
    // Display names by application identifier; an application without an entry has none.
    QHash<QString, QString> displayNames;
    // Raised by the test when it changes displayNames of applications looked up already.
    quint64 namesChanged = 0;
    QList<ScreenInfo> screenList { { QStringLiteral("Built-in Display"), QRectF(0, 0, 1440, 900) } };
    // Full-screen answers by window number; other windows are not full screen.
    QHash<quint32, WindowFullScreenState> fullScreenWindows;
    bool trusted = true;
    bool acceptsActivation = true;
    bool acceptsTermination = true;

    // What was asked.
    mutable int frontmostCalls = 0;
    mutable int windowListCalls = 0;
    mutable int displayNameCalls = 0;
    mutable int trustQueries = 0;
    QList<qint64> activated;
    QList<qint64> terminationRequests;

    std::optional<RunningApplication> frontmostApplication() const override
    {
        ++frontmostCalls;
        return frontQueue.isEmpty() ? front : frontQueue.dequeue();
    }

    qint64 ownProcessIdentifier() const override { return ownPid; }

    std::optional<QVariantList> onScreenWindows() const override
    {
        ++windowListCalls;
        return windowListQueue.isEmpty() ? windows : windowListQueue.dequeue();
    }

    std::optional<QString> displayName(const RunningApplication& application) const override
    {
        ++displayNameCalls;
        if (!application.bundleIdentifier) {
            return std::nullopt;
        }
        const auto it = displayNames.constFind(*application.bundleIdentifier);
        if (it == displayNames.constEnd()) {
            return std::nullopt;
        }
        return *it;
    }

    quint64 namesGeneration() const override { return namesChanged; }

    QList<ScreenInfo> screens() const override { return screenList; }

    WindowFullScreenState fullScreenState(qint64, quint32 windowNumber) const override
    {
        return fullScreenWindows.value(windowNumber);
    }

    bool activate(qint64 processIdentifier) override
    {
        activated.append(processIdentifier);
        return acceptsActivation;
    }

    bool forceTerminate(qint64 processIdentifier) override
    {
        terminationRequests.append(processIdentifier);
        return acceptsTermination;
    }

    bool isAccessibilityTrusted() const override
    {
        ++trustQueries;
        return trusted;
    }

    // Reports that `application` has quit.
    void terminate(const RunningApplication& application) { emit applicationTerminated(application); }

    // An application with an identifier and a name.
    static RunningApplication app(qint64 pid, const QString& bundleIdentifier, const QString& name = {})
    {
        RunningApplication application;
        application.processIdentifier = pid;
        application.bundleIdentifier = bundleIdentifier;
        if (!name.isEmpty()) {
            application.localizedName = name;
        }
        return application;
    }

    // A well-formed window-list entry.
    static QVariantMap window(quint32 number, qint64 ownerPid, const QRectF& bounds, int layer = 0)
    {
        return QVariantMap {
            { WindowListKeys::layer, layer },
            { WindowListKeys::ownerPID, ownerPid },
            { WindowListKeys::number, number },
            { WindowListKeys::bounds, boundsEntry(bounds) },
        };
    }

    // The bounds value of a window-list entry.
    static QVariantMap boundsEntry(const QRectF& bounds)
    {
        return QVariantMap {
            { WindowListKeys::boundsX, bounds.x() },
            { WindowListKeys::boundsY, bounds.y() },
            { WindowListKeys::boundsWidth, bounds.width() },
            { WindowListKeys::boundsHeight, bounds.height() },
        };
    }
};

} // namespace qst::test
