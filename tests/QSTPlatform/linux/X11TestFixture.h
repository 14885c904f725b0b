#pragma once

// What the X11 tests share: a workspace over desktop entries that the test writes, the probe
// that checks what the X server says, and the other applications' windows.

#include "Async.h"
#include "OffscreenByDefault.h"
#include "X11Probe.h"
#include "X11TestClient.h"

#include "QSTPlatform/linux/X11Workspace.h"
#include "QSTPlatform/WindowListKeys.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace qst::test {

class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto reason = withoutX11()) {
            GTEST_SKIP() << *reason;
        }
        ASSERT_TRUE(probe.ok());
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("applications")));
    }

    void TearDown() override
    {
        clients.clear();
        workspace.reset();
        drainEvents();
        // A read of the desktop entries that the workspace left under way ends first.
        QThreadPool::globalInstance()->waitForDone();
    }

    QString applicationsFolder() const { return folder.path() + QStringLiteral("/applications"); }

    void writeDesktopEntry(const QString& fileName, const QByteArray& text)
    {
        QFile file(applicationsFolder() + QLatin1Char('/') + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The workspace, reading only the test's desktop entries, once it has read them.
    X11Workspace& makeWorkspace()
    {
        workspace = std::make_unique<X11Workspace>(
            std::make_unique<DesktopEntryLookup>(QStringList { applicationsFolder() }));
        EXPECT_TRUE(waitUntil([&] { return workspace->hasReadDesktopEntries(); }, kHangBound))
            << "the desktop entries were not read";
        return *workspace;
    }

    // The workspace, reading the desktop entries of `source` when it lets them come.
    X11Workspace& makeWorkspace(std::shared_ptr<DesktopEntrySource> source)
    {
        workspace = std::make_unique<X11Workspace>(std::make_unique<DesktopEntryLookup>(std::move(source)));
        return *workspace;
    }

    // A test window; the test fails when it does not come up.
    X11TestClient& startWindow(const QStringList& arguments)
    {
        auto client = X11TestClient::testWindow(arguments, probe);
        if (!client) {
            ADD_FAILURE() << "the test window did not come up";
            std::abort();
        }
        clients.push_back(std::move(client));
        return *clients.back();
    }

    bool waitUntilActive(xcb_window_t window)
    {
        return waitUntil([&] { return probe.activeWindow() == window; }, kHangBound);
    }

    // The entry of `window` in a window list, or an empty map.
    static QVariantMap entryOf(const QVariantList& list, xcb_window_t window)
    {
        for (const QVariant& item : list) {
            const QVariantMap entry = item.toMap();
            if (entry.value(WindowListKeys::number).toUInt() == window) {
                return entry;
            }
        }
        return {};
    }

    static qsizetype indexOf(const QVariantList& list, xcb_window_t window)
    {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).toMap().value(WindowListKeys::number).toUInt() == window) {
                return i;
            }
        }
        return -1;
    }

    static QRect boundsOf(const QVariantMap& entry)
    {
        const QVariantMap bounds = entry.value(WindowListKeys::bounds).toMap();
        return QRectF(bounds.value(WindowListKeys::boundsX).toDouble(),
            bounds.value(WindowListKeys::boundsY).toDouble(), bounds.value(WindowListKeys::boundsWidth).toDouble(),
            bounds.value(WindowListKeys::boundsHeight).toDouble())
            .toRect();
    }

    X11Probe probe;
    QTemporaryDir folder;
    std::unique_ptr<X11Workspace> workspace;
    std::vector<std::unique_ptr<X11TestClient>> clients;
};

} // namespace qst::test
