#pragma once

// The events of the accessibility bus, for the scenario tests of the real application.
// Header-only; a program that uses it lists it among its sources, for moc.

#include "QSTPlatform/linux/AtSpiProtocol.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace qst::test {

// Listens on the accessibility bus as a screen reader (or a key logger) does: registers for every
// object, focus and window event, so that applications send them, and keeps each one. Reads what
// an event's source (or the element its data names) gives: its name, description and text.
class AtSpiEventRecorder : public QObject {
    Q_OBJECT
public:
    struct Event {
        QString sender;
        QString path; // the source
        QString member; // "TextChanged", "TextCaretMoved", "PropertyChange", ...
        QString kind; // the signal's first argument: "insert", "accessible-name", "selected", ...
        int detail1 = 0; // its second: a state's new value (1 set, 0 cleared), a position
        QString data; // the event's own text, if its data is a text
        QString referencedPath; // the element its data names, if any
    };

    ~AtSpiEventRecorder() override
    {
        if (connection_) {
            const QString name = connection_->name();
            connection_.reset();
            QDBusConnection::disconnectFromBus(name);
        }
    }

    // Starts listening; false, with the reason in `error`, when the bus or its registry does not answer.
    bool listen(QString& error)
    {
        const QDBusMessage address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, 5000);
        if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
            error = QStringLiteral("no accessibility bus: ") + address.errorMessage();
            return false;
        }
        const QString name = QStringLiteral("qst-event-recorder-%1").arg(quintptr(this));
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address.arguments().constFirst().toString(), name));
        if (!connection_->isConnected()) {
            error = QStringLiteral("cannot join the accessibility bus");
            return false;
        }
        const std::pair<const char*, std::vector<const char*>> signalsByInterface[] = {
            { "org.a11y.atspi.Event.Object",
                { "PropertyChange", "BoundsChanged", "LinkSelected", "StateChanged", "ChildrenChanged",
                    "VisibleDataChanged", "SelectionChanged", "ModelChanged", "ActiveDescendantChanged", "Announcement",
                    "AttributesChanged", "RowInserted", "RowReordered", "RowDeleted", "ColumnInserted",
                    "ColumnReordered", "ColumnDeleted", "TextBoundsChanged", "TextSelectionChanged", "TextChanged",
                    "TextAttributesChanged", "TextCaretMoved", "ValueChanged" } },
            { "org.a11y.atspi.Event.Focus", { "Focus" } },
            { "org.a11y.atspi.Event.Window",
                { "PropertyChange", "Minimize", "Maximize", "Restore", "Close", "Create", "Reparent", "DesktopCreate",
                    "DesktopDestroy", "Destroy", "Activate", "Deactivate", "Raise", "Lower", "Move", "Resize", "Shade",
                    "Unshade", "Restyle" } },
        };
        for (const auto& [interface, members] : signalsByInterface) {
            for (const char* member : members) {
                if (!connection_->connect(QString(), QString(), QString::fromLatin1(interface),
                        QString::fromLatin1(member), this, SLOT(record(QDBusMessage)))) {
                    error = connection_->lastError().message();
                    return false;
                }
            }
        }
        for (const char* events : { "object:", "focus:", "window:" }) {
            QDBusMessage request
                = QDBusMessage::createMethodCall(atspi::registryService, QStringLiteral("/org/a11y/atspi/registry"),
                    QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
            request.setArguments({ QString::fromLatin1(events) });
            const QDBusMessage reply = connection_->call(request, QDBus::Block, 5000);
            if (reply.type() != QDBusMessage::ReplyMessage) {
                error = QStringLiteral("the registry takes no listener: ") + reply.errorMessage();
                return false;
            }
        }
        return true;
    }

    std::vector<Event> eventsFrom(const QString& sender) const
    {
        std::vector<Event> found;
        std::copy_if(events_.begin(), events_.end(), std::back_inserter(found),
            [&](const Event& event) { return event.sender == sender; });
        return found;
    }

    // Everything a program can read of the element: name, description, text.
    QString readingsOf(const QString& service, const QString& path)
    {
        const auto property = [&](const char* name) {
            QDBusMessage get
                = QDBusMessage::createMethodCall(service, path, atspi::propertiesInterface, QStringLiteral("Get"));
            get.setArguments({ atspi::accessibleInterface, QString::fromLatin1(name) });
            return atspi::stringVariant(connection_->call(get, QDBus::Block, 5000)).value_or(QString());
        };
        QDBusMessage getText
            = QDBusMessage::createMethodCall(service, path, atspi::textInterface, QStringLiteral("GetText"));
        getText.setArguments({ 0, -1 });
        const QDBusMessage text = connection_->call(getText, QDBus::Block, 5000);
        return property("Name") + u'|' + property("Description") + u'|'
            + (text.type() == QDBusMessage::ReplyMessage && !text.arguments().isEmpty()
                    ? text.arguments().constFirst().toString()
                    : QString());
    }

public Q_SLOTS:
    void record(const QDBusMessage& message)
    {
        Event event { message.service(), message.path(), message.member(), {}, {}, {} };
        const QList<QVariant> arguments = message.arguments();
        if (!arguments.isEmpty()) {
            event.kind = arguments.at(0).toString();
        }
        if (arguments.size() > 1) {
            event.detail1 = arguments.at(1).toInt();
        }
        if (arguments.size() > 3) {
            const QVariant data = qvariant_cast<QDBusVariant>(arguments.at(3)).variant();
            if (data.userType() == qMetaTypeId<QDBusArgument>()) {
                const QDBusArgument reference = data.value<QDBusArgument>();
                if (reference.currentSignature() == QLatin1String("(so)")) {
                    QString service;
                    QDBusObjectPath path;
                    reference.beginStructure();
                    reference >> service >> path;
                    reference.endStructure();
                    event.referencedPath = path.path();
                }
            } else {
                event.data = data.toString();
            }
        }
        events_.push_back(std::move(event));
    }

private:
    std::unique_ptr<QDBusConnection> connection_;
    std::vector<Event> events_;
};

} // namespace qst::test
