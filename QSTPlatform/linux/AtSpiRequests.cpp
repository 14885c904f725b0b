#include "QSTPlatform/linux/AtSpiRequests.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingCall>

#include <algorithm>

namespace qst {

using namespace std::chrono_literals;

AtSpiRequests::AtSpiRequests(const Clock& clock, Limits limits)
    : clock_(clock), limits_(limits), bus_(clock, QStringLiteral("other applications' text cannot be read"))
{
}

AtSpiRequests::~AtSpiRequests() = default;

void AtSpiRequests::openPeriodIfDue()
{
    const Clock::TimePoint now = clock_.now();
    if (periodStart_ && now >= *periodStart_ && now - *periodStart_ < limits_.budgetPeriod) {
        return;
    }
    periodStart_ = now;
    ++period_;
    unresponsive_.clear();
    if (periodListener_) {
        periodListener_(now);
    }
}

std::chrono::milliseconds AtSpiRequests::remainingBudget() const
{
    if (!periodStart_) {
        return limits_.budget;
    }
    const Clock::TimePoint now = clock_.now();
    if (now < *periodStart_) {
        // The clock went back: the period cannot be measured, so it is over.
        return 0ms;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(now - *periodStart_);
    return std::max(limits_.budget - spent, 0ms);
}

QDBusConnection* AtSpiRequests::connection()
{
    QDBusConnection* const connection = bus_.get();
    if (bus_.generation() != generation_) {
        // A new connection: what was read over the old one cannot be followed any more.
        generation_ = bus_.generation();
        connection_ = connection;
        if (connectionListener_) {
            connectionListener_();
        }
    }
    connection_ = connection;
    return connection;
}

std::optional<QDBusPendingCall> AtSpiRequests::send(const QString& server, const QString& path,
    const QString& interface, const QString& member, const QVariantList& arguments)
{
    if (!periodStart_) {
        openPeriodIfDue();
    }
    if (unresponsive_.contains(server) || own_.contains(server)) {
        return std::nullopt;
    }
    const std::chrono::milliseconds remaining = remainingBudget();
    if (remaining <= 0ms || !connection()) {
        return std::nullopt;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(server, path, interface, member);
    request.setArguments(arguments);
    const auto timeout = std::max(std::min(limits_.callTimeout, remaining), 1ms);
    ++requestsSent_;
    return connection_->asyncCall(request, int(timeout.count()));
}

AtSpiRequests::Reply AtSpiRequests::receive(
    std::optional<QDBusPendingCall> pending, const QString& server, Target target)
{
    if (!pending) {
        return { AccessibilityStatus::cannotComplete, {} };
    }
    // Waits on the bus's own thread, without running this thread's event loop.
    pending->waitForFinished();
    QDBusMessage reply = pending->reply();
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return { AccessibilityStatus::success, std::move(reply) };
    }

    switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        // Busy or hung: not asked again in this period.
        unresponsive_.insert(server);
        return { AccessibilityStatus::cannotComplete, {} };
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
    case QDBusError::LimitsExceeded:
        return { AccessibilityStatus::cannotComplete, {} };
    case QDBusError::ServiceUnknown:
        // The application has quit.
        return { AccessibilityStatus::invalidElement, {} };
    case QDBusError::UnknownObject:
        // Toolkits answer so both for an element that is gone and for an interface that the
        // element does not have.
        return { target == Target::element ? AccessibilityStatus::invalidElement
                                           : AccessibilityStatus::attributeUnsupported,
            {} };
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownProperty:
        return { AccessibilityStatus::attributeUnsupported, {} };
    case QDBusError::NotSupported:
        return { AccessibilityStatus::notImplemented, {} };
    default:
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            return { AccessibilityStatus::invalidElement, {} };
        }
        return { AccessibilityStatus::failure, {} };
    }
}

AtSpiRequests::Reply AtSpiRequests::call(const QString& server, const QString& path, const QString& interface,
    const QString& member, const QVariantList& arguments, Target target)
{
    return receive(send(server, path, interface, member, arguments), server, target);
}

void AtSpiRequests::Batch::ask(const AccessibilityElement& element, const QString& interface, const QString& member,
    const QVariantList& arguments, Target target, std::function<void(const Reply&)> take)
{
    asked_.push_back({ element.server, target,
        requests_.send(element.server, element.path, interface, member, arguments), std::move(take) });
}

void AtSpiRequests::Batch::receiveAll()
{
    // Taken out first: a receiver may ask again.
    std::vector<Asked> asked = std::move(asked_);
    asked_.clear();
    for (Asked& each : asked) {
        each.take(requests_.receive(std::move(each.pending), each.server, each.target));
    }
}

AccessibilityResult<quint32> AtSpiRequests::roleOf(const Reply& reply)
{
    return reply.status == AccessibilityStatus::success
        ? AccessibilityResult<quint32> { reply.status, atspi::single<uint>(reply.message, "u") }
        : AccessibilityResult<quint32>::failed(reply.status);
}

AccessibilityResult<QString> AtSpiRequests::textOf(const Reply& reply)
{
    if (reply.status != AccessibilityStatus::success) {
        return AccessibilityResult<QString>::failed(reply.status);
    }
    std::optional<QString> text = atspi::single<QString>(reply.message, "s");
    if (text) {
        // Where an element's text holds its children, each stands as U+FFFC; the children give
        // their own text.
        text->remove(QChar(0xFFFC));
    }
    return { AccessibilityStatus::success, std::move(text) };
}

AccessibilityResult<QString> AtSpiRequests::propertyOf(const Reply& reply)
{
    return reply.status == AccessibilityStatus::success
        ? AccessibilityResult<QString> { reply.status, atspi::stringVariant(reply.message) }
        : AccessibilityResult<QString>::failed(reply.status);
}

AccessibilityResult<quint64> AtSpiRequests::statesOf(const Reply& reply)
{
    return reply.status == AccessibilityStatus::success
        ? AccessibilityResult<quint64> { reply.status, atspi::stateSet(reply.message) }
        : AccessibilityResult<quint64>::failed(reply.status);
}

AccessibilityResult<QList<AccessibilityElement>> AtSpiRequests::childrenOf(const Reply& reply)
{
    return reply.status == AccessibilityStatus::success
        ? AccessibilityResult<QList<AccessibilityElement>> { reply.status,
              atspi::elementList(reply.message, maximumChildren) }
        : AccessibilityResult<QList<AccessibilityElement>>::failed(reply.status);
}

} // namespace qst
