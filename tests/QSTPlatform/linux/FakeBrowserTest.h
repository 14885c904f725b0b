#pragma once

// Tests of the browser access against a fake browser (qst_fake_browser) on a session bus of the
// test's own, which the access takes for the accessibility bus: a browser's tree that answers as a
// real browser does at its worst moments.

#include "Async.h"
#include "atspi/FakeBrowser.h"
#include "PrivateKeyring.h"

#include "QSTPlatform/linux/AtSpiBrowserAccess.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <chrono>

namespace qst::test {

// A test of a case of `Case` against a fake browser on a bus of the test's own.
template <typename Case> class FakeBrowserTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server (scripts/test starts Xvfb)";
        }
        const QString started = bus.start();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        // The access reaches the fake browser as it reaches the desktop's accessibility bus.
        saved = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
        qputenv("AT_SPI_BUS_ADDRESS", bus.address().toUtf8());
    }

    void TearDown() override
    {
        if (saved.isEmpty()) {
            qunsetenv("AT_SPI_BUS_ADDRESS");
        } else {
            qputenv("AT_SPI_BUS_ADDRESS", saved.toUtf8());
        }
    }

    // The fake browser as the engine names a browser of `tree`.
    static RunningApplication applicationOf(const FakeBrowser& browser, BrowserTree tree)
    {
        const bool gecko = tree == BrowserTree::gecko;
        return { browser.pid(), QString::fromLatin1(gecko ? "firefox-esr" : "chromium"),
            QString::fromLatin1(gecko ? "Firefox" : "Chromium") };
    }

    // What the browser answers is the question here, not how fast: each request may take as long
    // as a busy machine makes it (the engine's own budget per request is 150 ms, and a fake browser
    // that other tests keep waiting can take longer), unless a case about a late answer gives
    // a bound of its own. How long answers are kept stays as in the engine.
    static AtSpiBrowserAccess::Limits patientLimits(std::chrono::milliseconds answerWithin = kHangBound)
    {
        AtSpiBrowserAccess::Limits patient = AtSpiBrowserAccess::defaultLimits;
        patient.callTimeout = answerWithin;
        patient.searchTimeout = answerWithin;
        return patient;
    }

    PrivateSessionBus bus;
    QString saved;
};

} // namespace qst::test
