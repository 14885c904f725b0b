#include "QSTPlatform/linux/AtSpiBrowserAccess.h"

#include "QSTShared/Log.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace qst {

using namespace std::chrono_literals;
using namespace atspi;

namespace {

// Collection match types and the canonical order (AtspiCollectionMatchType, AtspiCollectionSortOrder).
constexpr qint32 matchAll = 1;
constexpr qint32 matchAny = 2;
constexpr quint32 sortCanonical = 1;

// Elements taken from one answer, at most.
constexpr int maximumElements = 2'000;
// Pages looked at when the shown one is searched for, at most (a page's frames are pages too).
constexpr int pagesLookedAt = 8;
// Tab lists of one window, at most (Chromium keeps a hidden second one).
constexpr int tabListsLookedAt = 4;
// Windows looked at, at most.
constexpr qsizetype windowsLookedAt = 64;
// How long a browser that is not on the bus is not looked for again, and how long a window
// without tab lists (a pop-up) is not searched again.
constexpr std::chrono::milliseconds registryInterval = 2s;
constexpr std::chrono::milliseconds noTabListsInterval = 10s;
constexpr std::chrono::milliseconds noPageInterval = 3s;
// Windows lower than this are not the browser's front window (a pop-up or a dialog is).
constexpr int minimumWindowHeight = 190;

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

QString applicationName(const RunningApplication& browser)
{
    return browser.localizedName.value_or(browser.bundleIdentifier.value_or(QStringLiteral("the browser")));
}

// The targets of every relation of an "a(ua(so))" answer.
QList<AccessibilityElement> relationTargets(const QDBusMessage& reply)
{
    QList<AccessibilityElement> targets;
    if (reply.signature() != QLatin1String("a(ua(so))") || reply.arguments().size() != 1) {
        return targets;
    }
    const QVariant argument = reply.arguments().constFirst();
    if (argument.userType() != qMetaTypeId<QDBusArgument>()) {
        return targets;
    }
    const QDBusArgument relations = argument.value<QDBusArgument>();
    relations.beginArray();
    while (!relations.atEnd()) {
        uint type = 0;
        relations.beginStructure();
        relations >> type;
        relations.beginArray();
        while (!relations.atEnd()) {
            QString server;
            QDBusObjectPath path;
            relations.beginStructure();
            relations >> server >> path;
            relations.endStructure();
            if (targets.size() < maximumElements && path.path() != nullPath && isUniqueName(server)
                && isObjectPath(path.path())) {
                targets.append({ server, path.path() });
            }
        }
        relations.endArray();
        relations.endStructure();
    }
    relations.endArray();
    return targets;
}

// A set of AT-SPI numbers (roles, states) as the bit words of a match rule.
QList<qint32> bits(const QList<quint32>& numbers, int words)
{
    QList<qint32> set(words, 0);
    for (const quint32 number : numbers) {
        if (number / 32 < quint32(words)) {
            set[qsizetype(number / 32)] = qint32(quint32(set[qsizetype(number / 32)]) | (1u << (number % 32)));
        }
    }
    return set;
}

QVariant name()
{
    return QStringLiteral("Name");
}

// A page's address among its document attributes: Firefox names it "DocURL", Chromium "URI".
std::optional<QString> documentAddress(const QMap<QString, QString>& attributes)
{
    for (const QString& key : { QStringLiteral("DocURL"), QStringLiteral("URI") }) {
        const QString address = attributes.value(key).trimmed();
        if (!address.isEmpty()) {
            return address;
        }
    }
    return std::nullopt;
}

// A tab's title as Chromium names the tab: the page's title, then what the tab shows of its state
// (" - Memory usage - 22.1 MB", " - Audio playing"), which is left out.
QString chromiumTabTitle(const QString& name)
{
    static const QRegularExpression states(
        QStringLiteral("( - (Memory usage - .*|Audio playing|Tab muted|Network error|Crashed|Pinned|Recording|"
                       "Camera recording|Microphone recording|Screen sharing|Sharing window|Bluetooth device connected|"
                       "USB device connected|Serial port connected|HID device connected|Picture in picture))+$"));
    QString title = name;
    title.remove(states);
    return title;
}

} // namespace

struct AtSpiBrowserAccess::Reply {
    bool ok = false;
    // The element asked about is gone, or its application.
    bool gone = false;
    QDBusMessage message;
};

AtSpiBrowserAccess::AtSpiBrowserAccess(const Clock& clock, Limits limits)
    : clock_(clock), limits_(limits), bus_(clock, QStringLiteral("browsers' tabs cannot be read"))
{
}

AtSpiBrowserAccess::~AtSpiBrowserAccess() = default;

std::optional<QString> AtSpiBrowserAccess::addressFromBar(const QString& text)
{
    const QString address = text.trimmed();
    if (address.isEmpty()) {
        return std::nullopt;
    }
    // "scheme://…", or one of the schemes written without slashes.
    static const QRegularExpression withScheme(
        QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://|(about|data|blob|javascript|mailto|view-source|file):)"));
    if (withScheme.match(address).hasMatch()) {
        return address;
    }
    return QStringLiteral("http://") + address;
}

bool AtSpiBrowserAccess::isErrorPage(const QString& pageAddress)
{
    static const QRegularExpression errorPage(
        QStringLiteral("^(about:(neterror|certerror|httpsonlyerror|blocked)([?#]|$)|chrome-error:)"),
        QRegularExpression::CaseInsensitiveOption);
    return errorPage.match(pageAddress).hasMatch();
}

std::optional<QString> AtSpiBrowserAccess::erroredAddress(const QString& pageAddress)
{
    if (!isErrorPage(pageAddress)) {
        return std::nullopt;
    }
    const QUrlQuery query(QUrl(pageAddress).query(QUrl::FullyEncoded));
    const QString address = query.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded).trimmed();
    const QUrl site(address, QUrl::StrictMode);
    if (!site.isValid() || site.host().isEmpty()) {
        return std::nullopt;
    }
    return address;
}

void AtSpiBrowserAccess::forgetFound()
{
    windows_.clear();
    keptAddress_.reset();
    keptTitles_.reset();
}

bool AtSpiBrowserAccess::isQuiet(const QString& server) const
{
    const auto late = late_.constFind(server);
    if (late == late_.constEnd()) {
        return false;
    }
    return late->tick == tick_ || (late->quietUntil && clock_.now() < *late->quietUntil);
}

void AtSpiBrowserAccess::noteLate(const QString& server)
{
    const auto known = late_.constFind(server);
    if (known == late_.constEnd()) {
        // Busy for a moment: left alone for the rest of this tick.
        late_.insert(server, { tick_, std::nullopt });
    } else if (known->tick != tick_) {
        // Late again, in a later tick, without an answer in time in between: it hangs.
        late_.insert(server, { tick_, clock_.now() + limits_.quietPeriod });
    }
}

void AtSpiBrowserAccess::catchUp()
{
    if (bus_.get() && bus_.generation() != generation_) {
        // Paths found over another connection may name other elements now.
        generation_ = bus_.generation();
        processes_.clear();
        servers_.clear();
        awakened_.clear();
        departed_.clear();
        late_.clear();
        forgetFound();
    }
    for (const QString& server : std::as_const(departed_)) {
        forgetServer(server);
    }
    departed_.clear();
    const Clock::TimePoint now = clock_.now();
    if (!tickStart_ || now < *tickStart_ || now - *tickStart_ >= tickPeriod) {
        tickStart_ = now;
        ++tick_;
    }
}

void AtSpiBrowserAccess::forgetServer(const QString& server)
{
    if (const auto process = processes_.constFind(server); process != processes_.constEnd()) {
        servers_.remove(*process);
    }
    processes_.remove(server);
    awakened_.remove(server);
    late_.remove(server);
    windows_.removeIf([&](const auto& entry) { return entry.key().first == server; });
}

std::optional<QDBusPendingCall> AtSpiBrowserAccess::send(const QString& server, const QString& path,
    const QString& interface, const QString& member, const QVariantList& arguments, std::chrono::milliseconds timeout)
{
    if (patientUntil_) {
        if (clock_.now() >= *patientUntil_) {
            return std::nullopt;
        }
        timeout = std::max(timeout, limits_.searchTimeout);
    } else if (isQuiet(server)) {
        return std::nullopt;
    }
    QDBusConnection* connection = bus_.get();
    if (!connection) {
        return std::nullopt;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(server, path, interface, member);
    request.setArguments(arguments);
    return connection->asyncCall(request, int(timeout.count()));
}

AtSpiBrowserAccess::Reply AtSpiBrowserAccess::receive(std::optional<QDBusPendingCall> pending, const QString& server)
{
    if (!pending) {
        return {};
    }
    // Waits on the bus's own thread, without running this thread's event loop.
    pending->waitForFinished();
    QDBusMessage reply = pending->reply();
    const QDBusError::ErrorType error = QDBusError(reply).type();
    const bool late = error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut;
    if (late) {
        noteLate(server);
    } else if (const auto known = late_.constFind(server); known != late_.constEnd() && known->tick != tick_) {
        // Answered in time in a later tick: no longer taken for one that hangs.
        late_.erase(known);
    }
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return { true, false, std::move(reply) };
    }
    switch (error) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        // Busy or hung: left alone by the reads (noted above). A close under way goes on within its
        // own time, as a browser busy for a moment under load answers the next request; a second
        // late answer in one close is a browser that hangs, and ends it.
        if (patientUntil_ && ++lateInClose_ >= 2) {
            patientUntil_ = clock_.now();
        }
        return {};
    case QDBusError::ServiceUnknown:
        // The browser has quit: forgotten before the next question (not now, while what was
        // found of it is in use).
        departed_.insert(server);
        return { false, true, {} };
    case QDBusError::UnknownObject:
        return { false, true, {} };
    default:
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            departed_.insert(server);
            return { false, true, {} };
        }
        return {};
    }
}

AtSpiBrowserAccess::Reply AtSpiBrowserAccess::call(const QString& server, const QString& path, const QString& interface,
    const QString& member, const QVariantList& arguments)
{
    return receive(send(server, path, interface, member, arguments, limits_.callTimeout), server);
}

AtSpiBrowserAccess::Reply AtSpiBrowserAccess::search(const QString& server, const QString& path,
    const QList<quint32>& roles, quint32 state, const QMap<QString, QString>& attributes, int count, bool descend)
{
    // The bridge that Firefox and Chromium publish through compares a set of roles or of
    // attributes correctly only with "any", and empty sets with "all".
    QDBusArgument rule;
    rule.beginStructure();
    rule << bits(state ? QList<quint32> { state } : QList<quint32> {}, 2) << matchAll;
    rule << attributes << (attributes.isEmpty() ? matchAll : matchAny);
    rule << bits(roles, 4) << (roles.isEmpty() ? matchAll : matchAny);
    rule << QStringList() << matchAll << false;
    rule.endStructure();
    const QVariantList arguments { QVariant::fromValue(rule), QVariant::fromValue(sortCanonical),
        QVariant::fromValue(qint32(count)), QVariant::fromValue(descend) };
    return receive(
        send(server, path, collectionInterface, QStringLiteral("GetMatches"), arguments, limits_.searchTimeout),
        server);
}

BrowserAccess::Result<QString> AtSpiBrowserAccess::serverOf(const RunningApplication& browser, BrowserTree tree)
{
    const qint64 process = browser.processIdentifier;
    if (process <= 0 || process == QCoreApplication::applicationPid()) {
        return Result<QString>::failed(QStringLiteral("no browser process"));
    }
    if (!bus_.get()) {
        return Result<QString>::failed(QStringLiteral("the accessibility bus is not reachable"));
    }
    if (const auto known = servers_.constFind(process); known != servers_.constEnd()) {
        awaken(browser, tree, *known);
        return Result<QString>::success(*known);
    }
    const Clock::TimePoint now = clock_.now();
    const QString notOnBus = applicationName(browser)
        + QStringLiteral(" is not on the accessibility bus: it publishes its tabs only when started while the "
                         "accessibility bus is on");
    if (registryReadAt_ && now >= *registryReadAt_ && now - *registryReadAt_ < registryInterval) {
        noteMissing(browser, tree, now);
        return Result<QString>::failed(notOnBus);
    }
    registryReadAt_ = now;

    const Reply listed = call(registryService, rootPath, accessibleInterface, QStringLiteral("GetChildren"));
    const std::optional<QList<AccessibilityElement>> applications
        = listed.ok ? elementList(listed.message, maximumElements) : std::nullopt;
    if (!applications) {
        return Result<QString>::failed(QStringLiteral("the accessibility registry does not answer"));
    }
    // Applications that left the bus are forgotten; the process of every one not met before is
    // asked, all at once.
    QSet<QString> present;
    for (const AccessibilityElement& application : *applications) {
        present.insert(application.server);
    }
    for (const QString& server : processes_.keys()) {
        if (!present.contains(server)) {
            forgetServer(server);
        }
    }
    QList<std::pair<QString, std::optional<QDBusPendingCall>>> asked;
    for (const AccessibilityElement& application : *applications) {
        if (!processes_.contains(application.server)) {
            asked.append({ application.server,
                send(busService, busPath, busService, QStringLiteral("GetConnectionUnixProcessID"),
                    { application.server }, limits_.callTimeout) });
        }
    }
    for (auto& [server, pending] : asked) {
        const Reply reply = receive(std::move(pending), busService);
        if (const std::optional<uint> owner = reply.ok ? single<uint>(reply.message, "u") : std::nullopt) {
            processes_.insert(server, qint64(*owner));
        }
    }
    for (const AccessibilityElement& application : *applications) {
        if (processes_.value(application.server) == process) {
            servers_.insert(process, application.server);
            missingSince_.remove(process);
            awaken(browser, tree, application.server);
            return Result<QString>::success(application.server);
        }
    }
    noteMissing(browser, tree, now);
    return Result<QString>::failed(notOnBus);
}

void AtSpiBrowserAccess::awaken(const RunningApplication& browser, BrowserTree tree, const QString& server)
{
    if (tree != BrowserTree::chromium || awakened_.contains(server) || isQuiet(server)) {
        return;
    }
    // Chromium fills its tree for the first client that asks for the application's attributes;
    // one that does not answer in time is asked again at a later read.
    const Reply asked = call(server, rootPath, accessibleInterface, QStringLiteral("GetAttributes"));
    if (asked.ok) {
        awakened_.insert(server);
        QST_LOG_INFO("Asked {} (process {}) for its tree", applicationName(browser), browser.processIdentifier);
    } else {
        QST_LOG_DEBUG("{} (process {}) did not answer when asked for its tree", applicationName(browser),
            browser.processIdentifier);
    }
}

void AtSpiBrowserAccess::setUnpublishedListener(std::function<void(const RunningApplication&)> listener)
{
    unpublishedListener_ = std::move(listener);
}

void AtSpiBrowserAccess::noteMissing(const RunningApplication& browser, BrowserTree tree, Clock::TimePoint now)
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
        applicationName(browser), process);
    if (unpublishedListener_) {
        unpublishedListener_(browser);
    }
}

QList<QString> AtSpiBrowserAccess::frames(const QString& server)
{
    const Reply reply = call(server, rootPath, accessibleInterface, QStringLiteral("GetChildren"));
    QList<QString> paths;
    if (const auto children = reply.ok ? elementList(reply.message, int(windowsLookedAt)) : std::nullopt) {
        for (const AccessibilityElement& child : *children) {
            if (child.server == server) {
                paths.append(child.path);
            }
        }
    }
    return paths;
}

BrowserAccess::Result<AtSpiBrowserAccess::FrontWindow> AtSpiBrowserAccess::frontFrame(
    const QString& server, const RunningApplication& browser)
{
    const Result<FrontWindow> found = findFrontFrame(server, browser.processIdentifier);
    if (!found.value) {
        QST_LOG_WARNING_LIMITED(frameWarnings_, clock_.now(), "{} (process {}): {}", applicationName(browser),
            browser.processIdentifier, found.failure);
    }
    return found;
}

BrowserAccess::Result<AtSpiBrowserAccess::FrontWindow> AtSpiBrowserAccess::findFrontFrame(
    const QString& server, qint64 process)
{
    const QList<AtSpiWindowLocator::Candidate> candidates = windowLocator_.windowsOf(process);
    const auto front
        = std::find_if(candidates.cbegin(), candidates.cend(), [](const AtSpiWindowLocator::Candidate& candidate) {
              return candidate.client.height() >= minimumWindowHeight;
          });
    if (front == candidates.cend()) {
        return Result<FrontWindow>::failed(QStringLiteral("the browser has no window"));
    }
    // Which frame is that window, asked each time: which of its windows the browser marks active,
    // with their names and extents, asked at once.
    const QList<QString> paths = frames(server);
    struct Asked {
        std::optional<QDBusPendingCall> states;
        std::optional<QDBusPendingCall> title;
        std::optional<QDBusPendingCall> bounds;
    };
    QList<Asked> pending;
    for (const QString& path : paths) {
        pending.append({ send(server, path, accessibleInterface, QStringLiteral("GetState"), {}, limits_.callTimeout),
            send(server, path, propertiesInterface, QStringLiteral("Get"), { accessibleInterface, name() },
                limits_.callTimeout),
            send(server, path, componentInterface, QStringLiteral("GetExtents"), { QVariant::fromValue(uint(0)) },
                limits_.callTimeout) });
    }
    QList<AtSpiWindowLocator::AccessibleWindow> described;
    for (Asked& asked : pending) {
        const Reply states = receive(std::move(asked.states), server);
        const Reply title = receive(std::move(asked.title), server);
        const Reply bounds = receive(std::move(asked.bounds), server);
        const quint64 bits = states.ok ? stateSet(states.message).value_or(0) : 0;
        described.append({ title.ok ? stringVariant(title.message).value_or(QString()) : QString(),
            bounds.ok ? extents(bounds.message) : std::nullopt,
            hasState(bits, stateActive) && !hasState(bits, stateDefunct) });
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        window(server, paths[i]).title = described[i].name;
    }
    if (isQuiet(server)) {
        // What is missing was not answered, not found missing.
        return Result<FrontWindow>::failed(QStringLiteral("the browser does not answer"));
    }
    const AtSpiWindowLocator::FrameMatch match = AtSpiWindowLocator::frameOf(candidates, front->window, described);
    if (!match.index) {
        return Result<FrontWindow>::failed(match.failure);
    }
    return Result<FrontWindow>::success({ paths[*match.index], front->window });
}

AtSpiBrowserAccess::Window& AtSpiBrowserAccess::window(const QString& server, const QString& frame)
{
    Window& known = windows_[{ server, frame }];
    known.frame = frame;
    return known;
}

std::optional<QString> AtSpiBrowserAccess::pageAddress(const QString& server, const QString& path)
{
    const Reply reply = call(server, path, documentInterface, QStringLiteral("GetAttributes"));
    const std::optional<QMap<QString, QString>> attributes = reply.ok ? stringMap(reply.message) : std::nullopt;
    return attributes ? documentAddress(*attributes) : std::nullopt;
}

std::optional<std::pair<AccessibilityElement, QString>> AtSpiBrowserAccess::shownPage(
    const QString& server, Window& window, BrowserTree tree)
{
    if (window.page) {
        // The page found before, while its parent still holds it and it is still shown: the
        // three asked at once.
        const AccessibilityElement page = *window.page;
        std::optional<QDBusPendingCall> parent = send(
            server, window.pageParent, accessibleInterface, QStringLiteral("GetChildren"), {}, limits_.callTimeout);
        std::optional<QDBusPendingCall> states
            = send(server, page.path, accessibleInterface, QStringLiteral("GetState"), {}, limits_.callTimeout);
        std::optional<QDBusPendingCall> attributes
            = send(server, page.path, documentInterface, QStringLiteral("GetAttributes"), {}, limits_.callTimeout);
        const Reply siblings = receive(std::move(parent), server);
        const Reply stateReply = receive(std::move(states), server);
        const Reply attributeReply = receive(std::move(attributes), server);
        const auto children = siblings.ok ? elementList(siblings.message, maximumElements) : std::nullopt;
        const auto bits = stateReply.ok ? stateSet(stateReply.message) : std::nullopt;
        const auto pageAttributes = attributeReply.ok ? stringMap(attributeReply.message) : std::nullopt;
        // Chromium's page is the one its parent holds; Firefox keeps every tab's page in its
        // place and shows one.
        // (value_or: GCC's optimiser takes a dereference behind `bits &&` for a read of nothing.)
        const quint64 stateBits = bits.value_or(0);
        const bool shown = tree == BrowserTree::chromium || (bits && hasState(stateBits, stateShowing));
        if (children && children->contains(page) && bits && shown && !hasState(stateBits, stateDefunct)
            && pageAttributes) {
            if (std::optional<QString> address = documentAddress(*pageAttributes)) {
                return std::pair { page, *address };
            }
        }
        window.page.reset();
    }

    // A window that showed no page a moment ago is not searched again at once while it keeps its
    // name: a browser whose window is covered (by a shield) says that nothing in it is showing, and
    // a window that comes to show a page is named after it. The name is the one the front frame's
    // read took a moment ago, before the search, so that the name a hold keeps is never newer than
    // what the search found; empty where that read got no name.
    const Clock::TimePoint now = clock_.now();
    const std::optional<QString> frameName
        = window.title.isEmpty() ? std::nullopt : std::optional<QString>(window.title);
    if (window.noPage && now < window.noPage->until && (!frameName || *frameName == window.noPage->name)) {
        return std::nullopt;
    }
    const Reply found = search(server, window.frame, { roleDocumentWeb }, stateShowing, {}, pagesLookedAt, true);
    const auto pages = found.ok ? elementList(found.message, pagesLookedAt) : std::nullopt;
    window.noPage = Window::NoPage { now + noPageInterval, frameName.value_or(QString()) };
    if (!pages) {
        return std::nullopt;
    }
    // The first page in tree order is the tab's own; pages inside it come after.
    for (const AccessibilityElement& page : *pages) {
        if (page.server != server) {
            continue;
        }
        const std::optional<QString> address = pageAddress(server, page.path);
        if (!address) {
            continue;
        }
        const Reply parentReply = call(server, page.path, propertiesInterface, QStringLiteral("Get"),
            { accessibleInterface, QStringLiteral("Parent") });
        const std::optional<AccessibilityElement> parent
            = parentReply.ok ? elementReference(parentReply.message) : std::nullopt;
        if (!parent || parent->server != server) {
            continue;
        }
        window.page = page;
        window.pageParent = parent->path;
        window.noPage.reset();
        return std::pair { page, *address };
    }
    return std::nullopt;
}

std::optional<QString> AtSpiBrowserAccess::CommittedBar::read(
    const QString& shown, const std::optional<QString>& address, bool focused)
{
    if (shown != shown_) {
        // The window shows something else (another tab, another page, a title of its own): what the
        // bar says now is where the tab is, once nobody edits it. The bar follows the title a moment
        // later: after a change, it may still show the tab or page before.
        provisional_ = shown_.has_value();
        shown_ = shown;
        committed_.reset();
        edited_ = false;
    }
    if (focused) {
        edited_ = true;
        provisional_ = false;
    } else if (!committed_ && !edited_) {
        committed_ = address;
    } else if (provisional_ && address != committed_) {
        // Caught up: nobody has typed there since the change (typing takes the focus).
        committed_ = address;
        provisional_ = false;
    } else if (edited_ && address == committed_) {
        // Given up (Escape): the bar shows where the tab is again.
        edited_ = false;
    }
    return committed_;
}

AtSpiBrowserAccess::Bar AtSpiBrowserAccess::barAddress(
    const QString& server, Window& window, BrowserTree tree, const QString& pagePath, const QString& pageAddress)
{
    if (!window.addressBar) {
        const QMap<QString, QString> marks = tree == BrowserTree::gecko
            ? QMap<QString, QString> { { QStringLiteral("id"), QStringLiteral("urlbar-input") } }
            : QMap<QString, QString> { { QStringLiteral("class"), QStringLiteral("OmniboxViewViews") } };
        const Reply found = search(server, window.frame, {}, 0, marks, 1, true);
        const auto bars = found.ok ? elementList(found.message, 1) : std::nullopt;
        if (!bars || bars->isEmpty() || bars->constFirst().server != server) {
            return {};
        }
        window.addressBar = bars->constFirst().path;
    }
    // Its text and its states, asked at once.
    std::optional<QDBusPendingCall> textCall
        = send(server, *window.addressBar, textInterface, QStringLiteral("GetText"),
            { QVariant::fromValue(qint32(0)), QVariant::fromValue(qint32(-1)) }, limits_.callTimeout);
    std::optional<QDBusPendingCall> statesCall
        = send(server, *window.addressBar, accessibleInterface, QStringLiteral("GetState"), {}, limits_.callTimeout);
    const Reply text = receive(std::move(textCall), server);
    const Reply states = receive(std::move(statesCall), server);
    const std::optional<QString> shown = text.ok ? single<QString>(text.message, "s") : std::nullopt;
    const std::optional<quint64> bits = states.ok ? stateSet(states.message) : std::nullopt;
    if (!shown || !bits) {
        // Gone or not answering: found again next time.
        window.addressBar.reset();
        return {};
    }
    // With the keyboard focus, and after it while text typed there is left in it, the bar holds
    // what the person typed, not where the tab is: what it held before counts.
    const QString showing = window.title + QLatin1Char('\n') + pagePath + QLatin1Char('\n') + pageAddress;
    std::optional<QString> committed
        = window.committedBar.read(showing, addressFromBar(*shown), hasState(*bits, stateFocused));
    const bool editing = !committed && window.committedBar.edited();
    return { std::move(committed), editing };
}

std::optional<QString> AtSpiBrowserAccess::tabAddress(
    const QString& server, Window& window, BrowserTree tree, const QString& pagePath, const QString& pageAddress)
{
    if (!isErrorPage(pageAddress)) {
        return pageAddress;
    }
    if (std::optional<QString> site = erroredAddress(pageAddress)) {
        return site;
    }
    const Bar bar = barAddress(server, window, tree, pagePath, pageAddress);
    if (bar.editing) {
        return std::nullopt;
    }
    return bar.address.value_or(pageAddress);
}

BrowserAccess::Result<QString> AtSpiBrowserAccess::readActiveTabURL(const RunningApplication& browser, BrowserTree tree)
{
    const Result<QString> server = serverOf(browser, tree);
    if (!server.value) {
        return server;
    }
    const Result<FrontWindow> frame = frontFrame(*server.value, browser);
    if (!frame.value) {
        return Result<QString>::failed(frame.failure);
    }
    Window& front = window(*server.value, frame.value->frame);
    if (const auto page = shownPage(*server.value, front, tree)) {
        if (const std::optional<QString> address
            = tabAddress(*server.value, front, tree, page->first.path, page->second)) {
            return Result<QString>::success(*address);
        }
        return Result<QString>::failed(
            applicationName(browser) + QStringLiteral(" shows its error page while its address bar is being edited"));
    }
    // Firefox under a shield says that none of its pages is shown, yet each tab's page publishes
    // its address: the selected tab's, found now, is the tab in front's. (The window's title
    // follows another tab at once and its address bar only a moment later.)
    if (tree == BrowserTree::gecko) {
        if (std::optional<QString> address = selectedTabAddress(*server.value, front, tree)) {
            return Result<QString>::success(*address);
        }
    }
    // The bar only where no page is published, and not while the person is typing in it.
    const Bar bar = barAddress(*server.value, front, tree, {}, {});
    if (bar.address) {
        return Result<QString>::success(*bar.address);
    }
    if (bar.editing) {
        return Result<QString>::failed(
            applicationName(browser) + QStringLiteral(" publishes no address while its address bar is being edited"));
    }
    if (isQuiet(*server.value)) {
        return Result<QString>::failed(applicationName(browser) + QStringLiteral(" does not answer"));
    }
    return Result<QString>::failed(applicationName(browser) + QStringLiteral(" publishes no address"));
}

BrowserAccess::Result<QString> AtSpiBrowserAccess::activeTabURL(const RunningApplication& browser, BrowserTree tree)
{
    const Clock::TimePoint now = clock_.now();
    if (keptAddress_ && keptAddress_->process == browser.processIdentifier && now >= keptAddress_->at
        && now - keptAddress_->at < limits_.answerLifetime) {
        return keptAddress_->answer;
    }
    catchUp();
    Result<QString> answer = readActiveTabURL(browser, tree);
    keptAddress_ = Kept<QString> { browser.processIdentifier, now, answer };
    return answer;
}

QList<AtSpiBrowserAccess::Tab> AtSpiBrowserAccess::tabsOf(
    const QString& server, Window& window, BrowserTree tree, bool searchAgain)
{
    const Clock::TimePoint now = clock_.now();
    if (!window.tabLists) {
        if (!searchAgain && window.noTabListsUntil && now < *window.noTabListsUntil) {
            return {};
        }
        // Hidden lists too: a window under a shield may say that nothing in it is showing.
        const Reply found = search(server, window.frame, { rolePageTabList }, 0, {}, tabListsLookedAt, true);
        const auto lists = found.ok ? elementList(found.message, tabListsLookedAt) : std::nullopt;
        if (!lists || lists->isEmpty()) {
            window.noTabListsUntil = now + noTabListsInterval;
            return {};
        }
        QList<QString> paths;
        for (const AccessibilityElement& list : *lists) {
            if (list.server == server) {
                paths.append(list.path);
            }
        }
        window.tabLists = paths;
    }

    // The tabs of every list, then the title and states of every tab, each round asked at once.
    QList<QString> tabPaths;
    for (const QString& list : *window.tabLists) {
        const Reply reply = search(server, list, { rolePageTab }, 0, {}, 0, true);
        const auto tabs = reply.ok ? elementList(reply.message, maximumElements) : std::nullopt;
        if (!tabs) {
            // A list that is gone: the lists are searched again next time.
            window.tabLists.reset();
            break;
        }
        for (const AccessibilityElement& tab : *tabs) {
            if (tab.server == server) {
                tabPaths.append(tab.path);
            }
        }
    }
    QList<std::pair<std::optional<QDBusPendingCall>, std::optional<QDBusPendingCall>>> asked;
    for (const QString& path : tabPaths) {
        asked.append({ send(server, path, propertiesInterface, QStringLiteral("Get"), { accessibleInterface, name() },
                           limits_.callTimeout),
            send(server, path, accessibleInterface, QStringLiteral("GetState"), {}, limits_.callTimeout) });
    }
    QList<Tab> tabs;
    for (qsizetype i = 0; i < tabPaths.size(); ++i) {
        const Reply title = receive(std::move(asked[i].first), server);
        const Reply states = receive(std::move(asked[i].second), server);
        const std::optional<QString> text = title.ok ? stringVariant(title.message) : std::nullopt;
        const std::optional<quint64> set = states.ok ? stateSet(states.message) : std::nullopt;
        if (text && set && !hasState(*set, stateDefunct)) {
            tabs.append({ tabPaths[i], tree == BrowserTree::chromium ? chromiumTabTitle(*text) : *text, *set });
        }
    }
    return tabs;
}

BrowserAccess::Result<QStringList> AtSpiBrowserAccess::tabTitles(const RunningApplication& browser, BrowserTree tree)
{
    const Clock::TimePoint now = clock_.now();
    if (keptTitles_ && keptTitles_->process == browser.processIdentifier && now >= keptTitles_->at
        && now - keptTitles_->at < limits_.titlesLifetime) {
        return keptTitles_->answer;
    }
    catchUp();
    const auto keep = [&](Result<QStringList> answer) {
        keptTitles_ = Kept<QStringList> { browser.processIdentifier, now, answer };
        return answer;
    };
    const Result<QString> server = serverOf(browser, tree);
    if (!server.value) {
        return keep(Result<QStringList>::failed(server.failure));
    }
    const Result<FrontWindow> front = frontFrame(*server.value, browser);
    if (!front.value) {
        return keep(Result<QStringList>::failed(front.failure));
    }
    const QString frontPath = front.value->frame;
    QList<QString> order { frontPath };
    for (const QString& frame : frames(*server.value)) {
        if (frame != frontPath) {
            order.append(frame);
        }
    }
    std::optional<QString> activeTitle;
    QList<Tab> all;
    for (const QString& frame : order) {
        const QList<Tab> tabs = tabsOf(*server.value, window(*server.value, frame), tree, frame == frontPath);
        if (frame == frontPath) {
            for (const Tab& tab : tabs) {
                if (hasState(tab.states, stateSelected)) {
                    activeTitle = tab.title;
                    break;
                }
            }
        }
        all.append(tabs);
    }
    if (all.isEmpty()) {
        return keep(Result<QStringList>::failed(applicationName(browser)
            + (isQuiet(*server.value) ? QStringLiteral(" does not answer") : QStringLiteral(" publishes no tabs"))));
    }
    QStringList titles;
    for (const Tab& tab : all) {
        if (!activeTitle || tab.title != *activeTitle) {
            titles.append(tab.title);
        }
    }
    return keep(Result<QStringList>::success(titles));
}

std::optional<QString> AtSpiBrowserAccess::tabPageAddress(const QString& server, const Tab& tab)
{
    // Firefox relates each tab to the panel that holds its page.
    const Reply relations = call(server, tab.path, accessibleInterface, QStringLiteral("GetRelationSet"));
    if (!relations.ok) {
        return std::nullopt;
    }
    for (const AccessibilityElement& target : relationTargets(relations.message)) {
        if (target.server != server) {
            continue;
        }
        const Reply found = search(server, target.path, { roleDocumentWeb }, 0, {}, 1, true);
        const auto pages = found.ok ? elementList(found.message, 1) : std::nullopt;
        if (pages && !pages->isEmpty() && pages->constFirst().server == server) {
            return pageAddress(server, pages->constFirst().path);
        }
    }
    return std::nullopt;
}

std::optional<AtSpiBrowserAccess::FreshPage> AtSpiBrowserAccess::freshShownPage(
    const QString& server, Window& window, BrowserTree tree, bool shown)
{
    // Searched afresh, never taken from what was kept: the page kept, or the first one shown, may
    // be that of a tab that has just closed, which goes on saying that it is shown for a moment.
    // The first page in tree order is the tab's own; pages inside it come after.
    const Reply found = search(server, window.frame, { roleDocumentWeb }, shown ? stateShowing : 0, {}, 1, true);
    const auto pages = found.ok ? elementList(found.message, 1) : std::nullopt;
    if (!pages || pages->isEmpty() || pages->constFirst().server != server) {
        return std::nullopt;
    }
    const AccessibilityElement page = pages->constFirst();
    // Its title, its address and its parent, asked at once.
    std::optional<QDBusPendingCall> titleCall = send(server, page.path, propertiesInterface, QStringLiteral("Get"),
        { accessibleInterface, name() }, limits_.callTimeout);
    std::optional<QDBusPendingCall> attributesCall
        = send(server, page.path, documentInterface, QStringLiteral("GetAttributes"), {}, limits_.callTimeout);
    std::optional<QDBusPendingCall> parentCall = send(server, page.path, propertiesInterface, QStringLiteral("Get"),
        { accessibleInterface, QStringLiteral("Parent") }, limits_.callTimeout);
    const Reply titleReply = receive(std::move(titleCall), server);
    const Reply attributesReply = receive(std::move(attributesCall), server);
    const Reply parentReply = receive(std::move(parentCall), server);
    const std::optional<QString> title = titleReply.ok ? stringVariant(titleReply.message) : std::nullopt;
    const auto attributes = attributesReply.ok ? stringMap(attributesReply.message) : std::nullopt;
    const std::optional<AccessibilityElement> parent
        = parentReply.ok ? elementReference(parentReply.message) : std::nullopt;
    const std::optional<QString> shownAddress = attributes ? documentAddress(*attributes) : std::nullopt;
    if (!title || !shownAddress || !parent || parent->server != server) {
        return std::nullopt;
    }
    std::optional<QString> address = tabAddress(server, window, tree, page.path, *shownAddress);
    if (!address) {
        return std::nullopt;
    }
    return FreshPage { page, *title, *address, *parent, shown };
}

bool AtSpiBrowserAccess::stillShown(const QString& server, const FreshPage& shown)
{
    std::optional<QDBusPendingCall> statesCall
        = send(server, shown.page.path, accessibleInterface, QStringLiteral("GetState"), {}, limits_.callTimeout);
    std::optional<QDBusPendingCall> siblingsCall
        = send(server, shown.parent.path, accessibleInterface, QStringLiteral("GetChildren"), {}, limits_.callTimeout);
    const Reply statesReply = receive(std::move(statesCall), server);
    const Reply siblingsReply = receive(std::move(siblingsCall), server);
    const std::optional<quint64> states = statesReply.ok ? stateSet(statesReply.message) : std::nullopt;
    const auto siblings = siblingsReply.ok ? elementList(siblingsReply.message, maximumElements) : std::nullopt;
    return states && (!shown.shown || hasState(*states, stateShowing)) && !hasState(*states, stateDefunct) && siblings
        && siblings->contains(shown.page);
}

std::optional<QString> AtSpiBrowserAccess::selectedTabPageAddress(
    const QString& server, Window& window, BrowserTree tree, const Tab& tab)
{
    if (!hasState(tab.states, stateSelected) || tab.title.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<FreshPage> shown = freshShownPage(server, window, tree, true);
    if (!shown || shown->title != tab.title) {
        return std::nullopt;
    }
    // Read while the tab was selected and the page shown: the tab still is, under the same title,
    // and the page still is, held by its parent (Chromium's pages left behind answer as shown).
    std::optional<QDBusPendingCall> tabTitleCall = send(server, tab.path, propertiesInterface, QStringLiteral("Get"),
        { accessibleInterface, name() }, limits_.callTimeout);
    std::optional<QDBusPendingCall> tabStatesCall
        = send(server, tab.path, accessibleInterface, QStringLiteral("GetState"), {}, limits_.callTimeout);
    const Reply tabTitleReply = receive(std::move(tabTitleCall), server);
    const Reply tabStatesReply = receive(std::move(tabStatesCall), server);
    const std::optional<QString> tabTitle = tabTitleReply.ok ? stringVariant(tabTitleReply.message) : std::nullopt;
    const std::optional<quint64> tabStates = tabStatesReply.ok ? stateSet(tabStatesReply.message) : std::nullopt;
    if (!tabTitle || (tree == BrowserTree::chromium ? chromiumTabTitle(*tabTitle) : *tabTitle) != tab.title
        || !tabStates || !hasState(*tabStates, stateSelected) || hasState(*tabStates, stateDefunct)
        || !stillShown(server, *shown)) {
        return std::nullopt;
    }
    return shown->address;
}

std::optional<QString> AtSpiBrowserAccess::windowPageAddress(const QString& server, Window& window, BrowserTree tree)
{
    // The window's one page, whether or not it says that it is shown: a window under a shield says
    // that nothing in it is.
    const std::optional<FreshPage> shown = freshShownPage(server, window, tree, false);
    if (!shown || !stillShown(server, *shown)) {
        return std::nullopt;
    }
    return shown->address;
}

std::optional<QString> AtSpiBrowserAccess::selectedTabAddress(const QString& server, Window& window, BrowserTree tree)
{
    const QList<Tab> tabs = tabsOf(server, window, tree, true);
    const auto selected
        = std::find_if(tabs.cbegin(), tabs.cend(), [](const Tab& tab) { return hasState(tab.states, stateSelected); });
    if (selected == tabs.cend()) {
        return std::nullopt;
    }
    return provenTabAddress(server, window, tree, *selected);
}

std::optional<QString> AtSpiBrowserAccess::provenTabAddress(
    const QString& server, Window& window, BrowserTree tree, const Tab& tab)
{
    // Firefox relates every tab to the panel that holds its page (while its tabs change, not
    // always); Chromium publishes the selected tab's page only.
    if (tree == BrowserTree::gecko) {
        if (std::optional<QString> address = tabPageAddress(server, tab)) {
            if (!isErrorPage(*address)) {
                return address;
            }
            if (std::optional<QString> site = erroredAddress(*address)) {
                return site;
            }
        }
    }
    return selectedTabPageAddress(server, window, tree, tab);
}

std::optional<QString> AtSpiBrowserAccess::closeButtonOf(const QString& server, const QString& tab)
{
    const Reply listed = call(server, tab, accessibleInterface, QStringLiteral("GetChildren"));
    const auto children = listed.ok ? elementList(listed.message, maximumElements) : std::nullopt;
    if (!children) {
        return std::nullopt;
    }
    for (const AccessibilityElement& child : *children) {
        if (child.server != server) {
            continue;
        }
        const Reply role = call(server, child.path, accessibleInterface, QStringLiteral("GetRole"));
        if (!role.ok || single<uint>(role.message, "u") != rolePushButton) {
            continue;
        }
        const Reply attributes = call(server, child.path, accessibleInterface, QStringLiteral("GetAttributes"));
        const auto marks = attributes.ok ? stringMap(attributes.message) : std::nullopt;
        // Firefox's "tab-close-button close-icon", Chromium's "TabCloseButton".
        if (marks && marks->value(QStringLiteral("class")).contains(QLatin1String("close"), Qt::CaseInsensitive)) {
            return child.path;
        }
    }
    return std::nullopt;
}

bool AtSpiBrowserAccess::waitFor(const std::function<bool()>& condition) const
{
    // A short wait for the browser to carry out an action; the user has just asked for it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (condition()) {
            return true;
        }
        QThread::msleep(20);
    }
    return condition();
}

bool AtSpiBrowserAccess::listedTab(const QString& server, const Window& window, const QString& tab)
{
    if (!window.tabLists) {
        return false;
    }
    for (const QString& list : *window.tabLists) {
        const Reply reply = search(server, list, { rolePageTab }, 0, {}, 0, true);
        const auto tabs = reply.ok ? elementList(reply.message, maximumElements) : std::nullopt;
        if (tabs && tabs->contains(AccessibilityElement { server, tab })) {
            return true;
        }
    }
    return false;
}

BrowserAccess::Result<int> AtSpiBrowserAccess::closeTabs(
    const RunningApplication& browser, BrowserTree tree, const std::function<bool(const QString&)>& matches)
{
    catchUp();
    patientUntil_ = clock_.now() + 10 * limits_.searchTimeout;
    lateInClose_ = 0;
    const auto hurried = qScopeGuard([this] { patientUntil_.reset(); });
    const Result<QString> serverResult = serverOf(browser, tree);
    if (!serverResult.value) {
        return Result<int>::failed(serverResult.failure);
    }
    const QString server = *serverResult.value;
    keptAddress_.reset();
    keptTitles_.reset();

    // The front window first: its tab is the one the person is shown, and the time given to the
    // close may run out before the other windows have been looked at.
    QList<QString> order = frames(server);
    const Result<FrontWindow> front = frontFrame(server, browser);
    if (front.value) {
        order.removeAll(front.value->frame);
        order.prepend(front.value->frame);
    }
    int closed = 0;
    int closedInFront = 0;
    for (const QString& frame : std::as_const(order)) {
        const int closedBefore = closed;
        const auto countFront = qScopeGuard([&] {
            if (front.value && frame == front.value->frame) {
                closedInFront = closed - closedBefore;
            }
        });
        Window& window = this->window(server, frame);
        // Firefox does not always relate a background tab to its page while tabs close around it,
        // and now and then lets a close click pass: while a pass left such a tab behind, the tabs
        // are listed and looked at again. Chromium publishes the shown page only, so one pass.
        const int passes = tree == BrowserTree::gecko ? 3 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const QList<Tab> tabs = tabsOf(server, window, tree, true);
            // No tabs at all: the lists did not answer this time.
            bool leftBehind = tabs.isEmpty();
            // From the last to the first, so that no tab still to be looked at moves.
            for (auto tab = tabs.crbegin(); tab != tabs.crend(); ++tab) {
                const std::optional<QString> address = provenTabAddress(server, window, tree, *tab);
                if (!address) {
                    leftBehind = true;
                }
                if (!address || !matches(*address)) {
                    continue;
                }
                // Proven again right before closing: a tab that changed in between, or whose
                // address can no longer be told, stays.
                const Reply states = call(server, tab->path, accessibleInterface, QStringLiteral("GetState"));
                const std::optional<quint64> now = states.ok ? stateSet(states.message) : std::nullopt;
                if (!now || hasState(*now, stateDefunct) || provenTabAddress(server, window, tree, *tab) != address) {
                    leftBehind = true;
                    continue;
                }
                // Counted once the tab is gone. Firefox lets a click on the close button of a tab in
                // the background pass now and then: the tab is then made the active one (its own
                // action) and its button, found anew, clicked again.
                const auto gone = [&] {
                    const Reply again = call(server, tab->path, accessibleInterface, QStringLiteral("GetState"));
                    const std::optional<quint64> bits = again.ok ? stateSet(again.message) : std::nullopt;
                    return again.gone || (bits && hasState(*bits, stateDefunct))
                        || !listedTab(server, window, tab->path);
                };
                const auto selected = [&] {
                    const Reply again = call(server, tab->path, accessibleInterface, QStringLiteral("GetState"));
                    const std::optional<quint64> bits = again.ok ? stateSet(again.message) : std::nullopt;
                    return bits && hasState(*bits, stateSelected);
                };
                bool done = false;
                for (int attempt = 0; attempt < 3 && !done; ++attempt) {
                    if (attempt == 1 && !selected()) {
                        call(server, tab->path, actionInterface, QStringLiteral("DoAction"),
                            { QVariant::fromValue(qint32(0)) });
                        waitFor(selected);
                    }
                    const std::optional<QString> button = closeButtonOf(server, tab->path);
                    if (!button) {
                        break;
                    }
                    const Reply clicked = call(server, *button, actionInterface, QStringLiteral("DoAction"),
                        { QVariant::fromValue(qint32(0)) });
                    done = clicked.ok && single<bool>(clicked.message, "b").value_or(false) && waitFor(gone);
                }
                if (done) {
                    ++closed;
                } else {
                    leftBehind = true;
                }
            }
            // The tab that was active goes on being so, when it stays open.
            if (closed > 0) {
                for (const Tab& tab : tabs) {
                    if (hasState(tab.states, stateSelected)) {
                        const Reply states = call(server, tab.path, accessibleInterface, QStringLiteral("GetState"));
                        const std::optional<quint64> now = states.ok ? stateSet(states.message) : std::nullopt;
                        if (now && !hasState(*now, stateDefunct) && !hasState(*now, stateSelected)) {
                            call(server, tab.path, actionInterface, QStringLiteral("DoAction"),
                                { QVariant::fromValue(qint32(0)) });
                        }
                    }
                }
            }
            // What the window shows changes with its tabs.
            window.page.reset();
            if (!leftBehind) {
                break;
            }
        }
    }
    if (front.value && closedInFront == 0 && closeWindowOfOnePage(server, browser, tree, *front.value, matches)) {
        ++closed;
    }
    return Result<int>::success(closed);
}

bool AtSpiBrowserAccess::closeWindowOfOnePage(const QString& server, const RunningApplication& browser,
    BrowserTree tree, const FrontWindow& front, const std::function<bool(const QString&)>& matches)
{
    // A window without a tab strip (a pop-up) lists no tab, or one without a close button: its one
    // page goes with the window. Only where the window, at most one tab, still shows the site.
    Window& window = this->window(server, front.frame);
    const QList<Tab> tabs = tabsOf(server, window, tree, true);
    if (tabs.size() > 1) {
        return false;
    }
    const std::optional<QString> address = tabs.isEmpty() ? windowPageAddress(server, window, tree)
                                                          : provenTabAddress(server, window, tree, tabs.constFirst());
    if (!address || !matches(*address)) {
        return false;
    }
    const auto gone = [&] {
        const QList<AtSpiWindowLocator::Candidate> windows = windowLocator_.windowsOf(browser.processIdentifier);
        return std::none_of(windows.cbegin(), windows.cend(),
            [&](const AtSpiWindowLocator::Candidate& candidate) { return candidate.window == front.window; });
    };
    if (!windowLocator_.closeWindow(front.window) || !waitFor(gone)) {
        return false;
    }
    QST_LOG_INFO("Closed {}'s window {} of one page", applicationName(browser), front.window);
    window.page.reset();
    return true;
}

} // namespace qst
