#pragma once

// A shield host that records every call with the window and frame it was given, and carries
// them out on the real (offscreen) window: setFrame sets its geometry, orderFront shows it,
// close hides it.
//
// Header-only, so that test programs that link QSTPlatform can use it while QSTTestSupport does
// not depend on QSTPlatform.

#include "QSTPlatform/ShieldHost.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWindow>

#include <algorithm>

namespace qst::test {

class FakeShieldHost : public ShieldHost {
public:
    struct Call {
        QString operation; // "create", "setFrame", "orderFront", "joinAllDesktops", "close", "release"
        const QWindow* window = nullptr;
        QRectF frame; // for setFrame
        quint32 coveredWindow = 0; // for create
    };

    QList<Call> calls;

    void create(QWindow& shield, quint32 coveredWindow) override
    {
        record(QStringLiteral("create"), shield);
        calls.last().coveredWindow = coveredWindow;
    }

    void setFrame(QWindow& shield, const QRectF& frame) override
    {
        record(QStringLiteral("setFrame"), shield, frame);
        shield.setGeometry(frame.toAlignedRect());
    }

    void orderFront(QWindow& shield) override
    {
        record(QStringLiteral("orderFront"), shield);
        shield.show();
        shield.raise();
    }

    void joinAllDesktops(QWindow& shield) override { record(QStringLiteral("joinAllDesktops"), shield); }

    void close(QWindow& shield) override
    {
        record(QStringLiteral("close"), shield);
        shield.hide();
    }

    void release(QWindow& shield) override { record(QStringLiteral("release"), shield); }

    // The operations done to `window`, in order.
    QStringList operationsOn(const QWindow* window) const
    {
        QStringList operations;
        for (const Call& call : calls) {
            if (call.window == window) {
                operations.append(call.operation);
            }
        }
        return operations;
    }

    // How often `operation` was done, to any window.
    qsizetype count(const QString& operation) const
    {
        return std::count_if(calls.begin(), calls.end(), [&](const Call& call) { return call.operation == operation; });
    }

    // The frames set on `window`, in order.
    QList<QRectF> framesOf(const QWindow* window) const
    {
        QList<QRectF> frames;
        for (const Call& call : calls) {
            if (call.window == window && call.operation == QLatin1String("setFrame")) {
                frames.append(call.frame);
            }
        }
        return frames;
    }

private:
    void record(const QString& operation, QWindow& window, const QRectF& frame = {})
    {
        calls.append(Call { operation, &window, frame });
    }
};

} // namespace qst::test
