#include "QSTPlatform/linux/AtSpiBrowserRequests.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingCall>

#include <algorithm>

namespace qst {

using namespace atspi;

namespace {

// Collection match types and the canonical order (AtspiCollectionMatchType, AtspiCollectionSortOrder).
constexpr qint32 collectionMatchAll = 1;
constexpr qint32 collectionMatchAny = 2;
constexpr quint32 collectionSortCanonical = 1;

// A set of AT-SPI numbers (roles, states) as the bit words of a match rule.
QList<qint32> matchBits(const QList<quint32>& numbers, int words)
{
    QList<qint32> set(words, 0);
    for (const quint32 number : numbers) {
        if (number / 32 < quint32(words)) {
            set[qsizetype(number / 32)] = qint32(quint32(set[qsizetype(number / 32)]) | (1u << (number % 32)));
        }
    }
    return set;
}

bool isLateAnswer(QDBusError::ErrorType error)
{
    return error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut;
}

} // namespace

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::states(const QString& path)
{
    return { path, accessibleInterface, QStringLiteral("GetState") };
}

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::name(const QString& path)
{
    return { path, propertiesInterface, QStringLiteral("Get"), { accessibleInterface, QStringLiteral("Name") } };
}

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::parent(const QString& path)
{
    return { path, propertiesInterface, QStringLiteral("Get"), { accessibleInterface, QStringLiteral("Parent") } };
}

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::children(const QString& path)
{
    return { path, accessibleInterface, QStringLiteral("GetChildren") };
}

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::role(const QString& path)
{
    return { path, accessibleInterface, QStringLiteral("GetRole") };
}

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::attributes(const QString& path)
{
    return { path, accessibleInterface, QStringLiteral("GetAttributes") };
}

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::documentAttributes(const QString& path)
{
    return { path, documentInterface, QStringLiteral("GetAttributes") };
}

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::text(const QString& path)
{
    return { path, textInterface, QStringLiteral("GetText"),
        { QVariant::fromValue(qint32(0)), QVariant::fromValue(qint32(-1)) } };
}

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::extents(const QString& path)
{
    return { path, componentInterface, QStringLiteral("GetExtents"), { QVariant::fromValue(uint(0)) } };
}

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::relations(const QString& path)
{
    return { path, accessibleInterface, QStringLiteral("GetRelationSet") };
}

AtSpiBrowserRequests::Request AtSpiBrowserRequests::Request::action(const QString& path)
{
    return { path, actionInterface, QStringLiteral("DoAction"), { QVariant::fromValue(qint32(0)) } };
}

std::optional<quint64> AtSpiBrowserRequests::Reply::states() const
{
    return ok ? stateSet(message) : std::nullopt;
}

std::optional<QString> AtSpiBrowserRequests::Reply::property() const
{
    return ok ? stringVariant(message) : std::nullopt;
}

std::optional<QString> AtSpiBrowserRequests::Reply::text() const
{
    return ok ? single<QString>(message, "s") : std::nullopt;
}

std::optional<QMap<QString, QString>> AtSpiBrowserRequests::Reply::attributes() const
{
    return ok ? stringMap(message) : std::nullopt;
}

std::optional<QList<AccessibilityElement>> AtSpiBrowserRequests::Reply::elements(int maximum) const
{
    return ok ? elementList(message, maximum) : std::nullopt;
}

std::optional<AccessibilityElement> AtSpiBrowserRequests::Reply::reference() const
{
    return ok ? elementReference(message) : std::nullopt;
}

std::optional<uint> AtSpiBrowserRequests::Reply::number() const
{
    return ok ? single<uint>(message, "u") : std::nullopt;
}

std::optional<bool> AtSpiBrowserRequests::Reply::done() const
{
    return ok ? single<bool>(message, "b") : std::nullopt;
}

AtSpiBrowserRequests::AtSpiBrowserRequests(const Clock& clock, Limits limits)
    : clock_(clock), limits_(limits), bus_(clock, QStringLiteral("browsers' tabs cannot be read"))
{
}

AtSpiBrowserRequests::~AtSpiBrowserRequests() = default;

bool AtSpiBrowserRequests::connected()
{
    return bus_.get() != nullptr;
}

bool AtSpiBrowserRequests::takeNewConnection()
{
    if (!bus_.get() || bus_.generation() == generation_) {
        return false;
    }
    generation_ = bus_.generation();
    late_.clear();
    departed_.clear();
    return true;
}

void AtSpiBrowserRequests::beginTick()
{
    ++tick_;
}

bool AtSpiBrowserRequests::isQuiet(const QString& server)
{
    const auto late = late_.find(server);
    if (late == late_.end()) {
        return false;
    }
    if (late->tick == tick_) {
        return true;
    }
    if (late->probe && late->probe->isFinished()) {
        const QDBusMessage reply = late->probe->reply();
        if (!isLateAnswer(QDBusError(reply).type())) {
            // It answers again (an error answered is an answer): asked as before from this tick on.
            late_.erase(late);
            return false;
        }
        late->probe.reset();
    }
    if (!late->probe) {
        late->probe = probe(server);
    }
    return true;
}

void AtSpiBrowserRequests::noteLate(const QString& server)
{
    // Left alone for the rest of this tick, and from then on until it answers the probe.
    late_.insert(server, { tick_, probe(server) });
}

std::optional<QDBusPendingCall> AtSpiBrowserRequests::probe(const QString& server)
{
    QDBusConnection* connection = bus_.get();
    if (!connection) {
        return std::nullopt;
    }
    // The bus itself has no accessible root; every application on the accessibility bus has one.
    QDBusMessage message = server == busService
        ? QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetId"))
        : QDBusMessage::createMethodCall(server, rootPath, accessibleInterface, QStringLiteral("GetState"));
    return connection->asyncCall(message, int(probeTimeout.count()));
}

QSet<QString> AtSpiBrowserRequests::takeDeparted()
{
    return std::exchange(departed_, {});
}

void AtSpiBrowserRequests::forget(const QString& server)
{
    late_.remove(server);
}

AtSpiBrowserRequests::Patience::Patience(AtSpiBrowserRequests& requests) : requests_(requests)
{
    requests_.patientUntil_ = requests_.clock_.now() + 10 * requests_.limits_.searchTimeout;
    requests_.lateWhilePatient_ = 0;
}

AtSpiBrowserRequests::Patience::~Patience()
{
    requests_.patientUntil_.reset();
}

std::optional<QDBusPendingCall> AtSpiBrowserRequests::send(
    const QString& server, const Request& request, std::chrono::milliseconds timeout)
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
    QDBusMessage message = QDBusMessage::createMethodCall(server, request.path, request.interface, request.member);
    message.setArguments(request.arguments);
    return connection->asyncCall(message, int(timeout.count()));
}

AtSpiBrowserRequests::Reply AtSpiBrowserRequests::receive(
    std::optional<QDBusPendingCall> pending, const QString& server)
{
    if (!pending) {
        return {};
    }
    // Waits on the bus's own thread, without running this thread's event loop.
    pending->waitForFinished();
    QDBusMessage reply = pending->reply();
    const QDBusError::ErrorType error = QDBusError(reply).type();
    if (isLateAnswer(error)) {
        noteLate(server);
    } else if (const auto known = late_.constFind(server); known != late_.constEnd() && known->tick != tick_) {
        // Answered in time in a later tick: no longer taken for one that hangs.
        late_.erase(known);
    }
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return { true, false, std::move(reply) };
    }
    if (isLateAnswer(error)) {
        // Busy or hung: left alone by the reads (noted above). A close under way goes on within its
        // own time, as a browser busy for a moment under load answers the next request; a second
        // late answer in one close is a browser that hangs, and ends it.
        if (patientUntil_ && ++lateWhilePatient_ >= 2) {
            patientUntil_ = clock_.now();
        }
        return {};
    }
    if (error == QDBusError::ServiceUnknown
        || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        // The browser has quit: forgotten before the next question (not now, while what was found
        // of it is in use).
        departed_.insert(server);
        return { false, true, {} };
    }
    if (error == QDBusError::UnknownObject) {
        return { false, true, {} };
    }
    return {};
}

AtSpiBrowserRequests::Reply AtSpiBrowserRequests::call(const QString& server, const Request& request)
{
    return receive(send(server, request, limits_.callTimeout), server);
}

QList<AtSpiBrowserRequests::Reply> AtSpiBrowserRequests::callAll(const QString& server, const QList<Request>& requests)
{
    QList<std::optional<QDBusPendingCall>> pending;
    pending.reserve(requests.size());
    for (const Request& request : requests) {
        pending.append(send(server, request, limits_.callTimeout));
    }
    QList<Reply> replies;
    replies.reserve(requests.size());
    for (std::optional<QDBusPendingCall>& call : pending) {
        replies.append(receive(std::move(call), server));
    }
    return replies;
}

AtSpiBrowserRequests::Reply AtSpiBrowserRequests::search(const QString& server, const QString& path,
    const QList<quint32>& roles, quint32 state, const QMap<QString, QString>& attributes, int count)
{
    // The bridge that Firefox and Chromium publish through compares a set of roles or of
    // attributes correctly only with "any", and empty sets with "all".
    QDBusArgument rule;
    rule.beginStructure();
    rule << matchBits(state ? QList<quint32> { state } : QList<quint32> {}, 2) << collectionMatchAll;
    rule << attributes << (attributes.isEmpty() ? collectionMatchAll : collectionMatchAny);
    rule << matchBits(roles, 4) << (roles.isEmpty() ? collectionMatchAll : collectionMatchAny);
    rule << QStringList() << collectionMatchAll << false;
    rule.endStructure();
    const Request request { path, collectionInterface, QStringLiteral("GetMatches"),
        { QVariant::fromValue(rule), QVariant::fromValue(collectionSortCanonical), QVariant::fromValue(qint32(count)),
            QVariant::fromValue(true) } };
    return receive(send(server, request, limits_.searchTimeout), server);
}

} // namespace qst
