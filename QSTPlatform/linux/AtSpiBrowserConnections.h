#pragma once

#include "QSTPlatform/BrowserAccess.h"
#include "QSTShared/Clock.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace qst {

class AtSpiBrowserRequests;

// Which connection on the accessibility bus is a browser's: the application on the registry's list
// whose connection belongs to the browser's process.
//
// Publishing: both publish their tree only while the session's accessibility bus is switched on
// ("IsEnabled"); Chromium checks it once at start and then fills its tree for the first client
// that asks for the application's attributes, which this class does (and logs) for every
// Chromium-family browser it meets. A Chromium started while the switch was off never joins the
// accessibility bus, and nothing asked over that bus reaches it: such a browser process, once it
// has had `joinGrace` to show up, is logged once and handed to the unpublished listener once, so
// that the person can be told to restart it. This process is never taken for a browser.
//
// Main thread only.
class AtSpiBrowserConnections {
public:
    // How long a Chromium-family browser process may take to join the accessibility bus after its
    // start (or after it was first looked for) before it is taken for one that never will.
    static constexpr std::chrono::milliseconds joinGrace { 15'000 };

    AtSpiBrowserConnections(const Clock& clock, AtSpiBrowserRequests& requests);

    // The browser's name for the log: its localized name, else its identifier.
    static QString nameOf(const RunningApplication& browser);

    // The browser's connection on the bus; the failure when it has none.
    BrowserAccess::Result<QString> serverOf(const RunningApplication& browser, BrowserTree tree);

    // Told, once per process, of a Chromium-family browser that is not on the accessibility bus
    // and will not be until it is restarted. Called inside a read, on the main thread.
    void setUnpublishedListener(std::function<void(const RunningApplication&)> listener);

    // Forgets the connection (its application left the bus), or every one (a new connection to the
    // bus).
    void forget(const QString& server);
    void forgetAll();
    // Called with each connection forgotten because its application left the bus.
    std::function<void(const QString&)> departed;

private:
    // Asks a Chromium-family browser on the bus for its tree, until it has answered once.
    void awaken(const RunningApplication& browser, BrowserTree tree, const QString& server);
    // The browser is not on the bus now: once it has had its time to join, it is logged and told.
    void noteMissing(const RunningApplication& browser, BrowserTree tree, Clock::TimePoint now);

    const Clock& clock_;
    AtSpiBrowserRequests& requests_;
    QHash<QString, qint64> processes_;
    QHash<qint64, QString> servers_;
    std::optional<Clock::TimePoint> registryReadAt_;
    QSet<QString> awakened_;
    // Browser processes looked for and not found on the bus, since when; and those told of.
    QHash<qint64, Clock::TimePoint> missingSince_;
    QSet<qint64> toldUnpublished_;
    std::function<void(const RunningApplication&)> unpublishedListener_;
};

} // namespace qst
