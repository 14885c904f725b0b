#include "QSTPlatform/linux/AtSpiBrowserConnections.h"

#include "QSTPlatform/linux/AtSpiBrowserRequests.h"
#include "QSTShared/Log.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace qst {

using namespace std::chrono_literals;
using namespace atspi;
using Request = AtSpiBrowserRequests::Request;
using Reply = AtSpiBrowserRequests::Reply;

namespace {

// How long a browser that is not on the bus is not looked for again.
constexpr std::chrono::milliseconds registryInterval = 2s;
// Applications taken from the registry's answer, at most.
constexpr int applicationsLookedAt = 2'000;

// How long the process has been running, from the kernel's record of its start; none when it is
// gone or the record cannot be read.
std::optional<std::chrono::milliseconds> processRunningFor(qint64 process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // "pid (name) state ppid …": the name may hold blanks and parentheses; the fields after its
    // last ")" are plain, the start time (in clock ticks after boot) the 20th of them.
    const QByteArray record = stat.readAll();
    const qsizetype nameEnd = record.lastIndexOf(')');
    const QList<QByteArray> fields = record.mid(nameEnd + 1).simplified().split(' ');
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (nameEnd < 0 || fields.size() < 20 || ticksPerSecond <= 0) {
        return std::nullopt;
    }
    bool startOk = false;
    bool upOk = false;
    const qulonglong startTicks = fields[19].toULongLong(&startOk);
    const double upSeconds = uptime.readAll().simplified().split(' ').value(0).toDouble(&upOk);
    if (!startOk || !upOk) {
        return std::nullopt;
    }
    const double ranSeconds = upSeconds - double(startTicks) / double(ticksPerSecond);
    return std::chrono::milliseconds(qint64(std::max(0.0, ranSeconds) * 1000.0));
}

} // namespace

AtSpiBrowserConnections::AtSpiBrowserConnections(const Clock& clock, AtSpiBrowserRequests& requests)
    : clock_(clock), requests_(requests)
{
}

QString AtSpiBrowserConnections::nameOf(const RunningApplication& browser)
{
    return browser.localizedName.value_or(browser.bundleIdentifier.value_or(QStringLiteral("the browser")));
}

void AtSpiBrowserConnections::forget(const QString& server)
{
    if (const auto process = processes_.constFind(server); process != processes_.constEnd()) {
        servers_.remove(*process);
    }
    processes_.remove(server);
    awakened_.remove(server);
}

void AtSpiBrowserConnections::forgetAll()
{
    processes_.clear();
    servers_.clear();
    awakened_.clear();
}

BrowserAccess::Result<QString> AtSpiBrowserConnections::serverOf(const RunningApplication& browser, BrowserTree tree)
{
    using Result = BrowserAccess::Result<QString>;
    const qint64 process = browser.processIdentifier;
    if (process <= 0 || process == QCoreApplication::applicationPid()) {
        return Result::failed(QStringLiteral("no browser process"));
    }
    if (!requests_.connected()) {
        return Result::failed(QStringLiteral("the accessibility bus is not reachable"));
    }
    if (const auto known = servers_.constFind(process); known != servers_.constEnd()) {
        awaken(browser, tree, *known);
        return Result::success(*known);
    }
    const Clock::TimePoint now = clock_.now();
    const QString notOnBus = nameOf(browser)
        + QStringLiteral(" is not on the accessibility bus: it publishes its tabs only when started while the "
                         "accessibility bus is on");
    if (registryReadAt_ && now >= *registryReadAt_ && now - *registryReadAt_ < registryInterval) {
        noteMissing(browser, tree, now);
        return Result::failed(notOnBus);
    }
    registryReadAt_ = now;

    const std::optional<QList<AccessibilityElement>> applications
        = requests_.call(registryService, Request::children(rootPath)).elements(applicationsLookedAt);
    if (!applications) {
        return Result::failed(QStringLiteral("the accessibility registry does not answer"));
    }
    // Applications that left the bus are forgotten; the process of every one not met before is
    // asked, all at once.
    QSet<QString> present;
    for (const AccessibilityElement& application : *applications) {
        present.insert(application.server);
    }
    for (const QString& server : processes_.keys()) {
        if (!present.contains(server)) {
            if (departed) {
                departed(server);
            }
            forget(server);
        }
    }
    QList<QString> unknown;
    QList<Request> asked;
    for (const AccessibilityElement& application : *applications) {
        if (!processes_.contains(application.server)) {
            unknown.append(application.server);
            asked.append({ busPath, busService, QStringLiteral("GetConnectionUnixProcessID"), { application.server } });
        }
    }
    const QList<Reply> owners = requests_.callAll(busService, asked);
    for (qsizetype i = 0; i < unknown.size(); ++i) {
        if (const std::optional<uint> owner = owners[i].number()) {
            processes_.insert(unknown[i], qint64(*owner));
        }
    }
    for (const AccessibilityElement& application : *applications) {
        if (processes_.value(application.server) == process) {
            servers_.insert(process, application.server);
            missingSince_.remove(process);
            awaken(browser, tree, application.server);
            return Result::success(application.server);
        }
    }
    noteMissing(browser, tree, now);
    return Result::failed(notOnBus);
}

void AtSpiBrowserConnections::awaken(const RunningApplication& browser, BrowserTree tree, const QString& server)
{
    if (tree != BrowserTree::chromium || awakened_.contains(server) || requests_.isQuiet(server)) {
        return;
    }
    // Chromium fills its tree for the first client that asks for the application's attributes;
    // one that does not answer in time is asked again at a later read.
    if (requests_.call(server, Request::attributes(rootPath)).ok) {
        awakened_.insert(server);
        QST_LOG_INFO("Asked {} (process {}) for its tree", nameOf(browser), browser.processIdentifier);
    } else {
        QST_LOG_DEBUG(
            "{} (process {}) did not answer when asked for its tree", nameOf(browser), browser.processIdentifier);
    }
}

void AtSpiBrowserConnections::setUnpublishedListener(std::function<void(const RunningApplication&)> listener)
{
    unpublishedListener_ = std::move(listener);
}

void AtSpiBrowserConnections::noteMissing(const RunningApplication& browser, BrowserTree tree, Clock::TimePoint now)
{
    // Firefox joins the bus whenever the switch turns on; only the Chromium family stays away.
    const qint64 process = browser.processIdentifier;
    if (tree != BrowserTree::chromium || toldUnpublished_.contains(process)) {
        return;
    }
    if (!missingSince_.contains(process)) {
        missingSince_.insert(process, now);
    }
    const Clock::TimePoint since = missingSince_.value(process);
    // A browser that has just started may not have joined yet: it has its time, counted from its
    // start or, where that cannot be read, from when it was first looked for.
    const std::optional<std::chrono::milliseconds> ran = processRunningFor(process);
    if (now - since < joinGrace && (!ran || *ran < joinGrace)) {
        return;
    }
    if (!ran && ::kill(pid_t(process), 0) != 0 && errno == ESRCH) {
        // Gone meanwhile: nothing to restart.
        missingSince_.remove(process);
        return;
    }
    toldUnpublished_.insert(process);
    missingSince_.remove(process);
    QST_LOG_WARNING("{} (process {}) is not on the accessibility bus: it publishes its tabs only when started while "
                    "the accessibility bus is on; restart it once",
        nameOf(browser), process);
    if (unpublishedListener_) {
        unpublishedListener_(browser);
    }
}

} // namespace qst
