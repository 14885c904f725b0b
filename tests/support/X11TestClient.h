#pragma once

// Another application with a window, for tests on the X server: the test window of
// tests/support/x11 (its class, type, place and state chosen by the test) or xmessage (an Xt
// client that sets no _NET_WM_PID). Started in the constructor's helpers, which wait until the
// window manager shows the window; ended with the object. The test window also quits by itself
// when its standard input closes, so it never outlives the test program.
//
// Header-only, so that QSTTestSupport does not depend on xcb. Test programs that start the test
// window define QST_TEST_WINDOW as its path.

#include "Async.h"
#include "X11Probe.h"

#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <memory>

namespace qst::test {

class X11TestClient {
public:
    ~X11TestClient()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    X11TestClient(const X11TestClient&) = delete;
    X11TestClient& operator=(const X11TestClient&) = delete;

#ifdef QST_TEST_WINDOW
    // The test window with these arguments (see TestWindowMain.cpp); null when it did not come up.
    static std::unique_ptr<X11TestClient> testWindow(const QStringList& arguments, const X11Probe& probe)
    {
        std::unique_ptr<X11TestClient> client(new X11TestClient);
        // Places and sizes are in the server's pixels, whatever scale the test itself runs at.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        environment.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        client->process_.setProcessEnvironment(environment);
        client->process_.start(QStringLiteral(QST_TEST_WINDOW), arguments);
        const QRegularExpression announced(QStringLiteral("window (\\d+)"));
        QByteArray output;
        const bool up = waitUntil(
            [&] {
                output += client->process_.readAllStandardOutput();
                const auto match = announced.match(QString::fromLatin1(output));
                if (match.hasMatch()) {
                    client->window_ = xcb_window_t(match.captured(1).toULong());
                }
                return (client->window_ != XCB_NONE && probe.isClient(client->window_))
                    || client->process_.state() == QProcess::NotRunning;
            },
            kHangBound);
        if (!up || client->window_ == XCB_NONE || !probe.isClient(client->window_)) {
            return nullptr;
        }
        return client;
    }
#endif

    // An xmessage window whose WM_CLASS instance is `name`; null when it did not come up.
    static std::unique_ptr<X11TestClient> xmessage(const QString& name, const QString& geometry, const X11Probe& probe)
    {
        std::unique_ptr<X11TestClient> client(new X11TestClient);
        client->process_.start(QStringLiteral("xmessage"),
            { QStringLiteral("-name"), name, QStringLiteral("-geometry"), geometry, QStringLiteral("xmessage test") });
        const bool up = waitUntil(
            [&] {
                if (const auto window = probe.clientWithInstance(name)) {
                    client->window_ = *window;
                }
                return client->window_ != XCB_NONE || client->process_.state() == QProcess::NotRunning;
            },
            kHangBound);
        if (!up || client->window_ == XCB_NONE) {
            return nullptr;
        }
        return client;
    }

    qint64 pid() const
    {
        return pid_ ? pid_ : process_.processId();
    }
    xcb_window_t window() const
    {
        return window_;
    }
    QProcess& process()
    {
        return process_;
    }

    // Asks the test window to quit, as the user would.
    void quit()
    {
        process_.closeWriteChannel();
    }

    bool waitForExit(std::chrono::milliseconds bound = kHangBound)
    {
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, bound);
    }

private:
    X11TestClient()
    {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process_, &QProcess::started, [this] { pid_ = process_.processId(); });
    }

    QProcess process_;
    qint64 pid_ = 0;
    xcb_window_t window_ = XCB_NONE;
};

} // namespace qst::test
