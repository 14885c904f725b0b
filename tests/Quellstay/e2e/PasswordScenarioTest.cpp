// A password typed into the sign-in window, as any program on the accessibility bus hears it.

#include "ScenarioFixture.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

#include <iostream>
#include <map>

namespace qst::test {
namespace {

// Listens on the accessibility bus as a screen reader (or a key logger) does: registers for every
// object, focus and window event, so that applications send them, and keeps each one. Reads what
// an event's source (or the element its data names) gives: its name, description and text.
class AccessibilityEventRecorder : public QObject {
    Q_OBJECT
public:
    struct Event {
        QString sender;
        QString path; // the source
        QString member; // "TextChanged", "TextCaretMoved", "PropertyChange", ...
        QString kind; // the signal's first argument: "insert", "accessible-name", ...
        QString data; // the event's own text, if its data is a text
        QString referencedPath; // the element its data names, if any
    };

    ~AccessibilityEventRecorder() override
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

// A program that listens to the application's events while the person types a password, shows
// it and hides it again hears no character of it: neither in the events' own data (inserted text,
// new names and descriptions) nor by reading their sources (visible or hidden elements, their
// name, description and text).
TEST_F(Scenario, ALoggerOnTheAccessibilityBusHearsNoPasswordTypedShownOrHidden)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    AccessibilityEventRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.listen(error)) << error.toStdString();
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    press(kButton, QStringLiteral("Sign in"));

    std::optional<AtSpiUiDriver::Element> field;
    waitUntil(
        [&] { return (field = driver->findWithin(QStringLiteral("Password"), QStringLiteral("text"))).has_value(); });
    ASSERT_TRUE(field) << "no field in a group named \"Password\"" << failureContext();
    const auto eye = driver->waitFor(kButton, QStringLiteral("Show password"));
    ASSERT_TRUE(eye) << failureContext();

    // Typed one character after another; no two of its characters appear together anywhere else.
    const QString password = QStringLiteral("Kq7#Zx9!mW");
    for (qsizetype typed = 1; typed <= password.size(); ++typed) {
        ASSERT_TRUE(driver->type(*field, password.left(typed))) << driver->lastError().toStdString();
    }
    const auto masked
        = [&](const QString& read) { return read.size() == password.size() && !read.contains(password.front()); };
    EXPECT_PRED1(masked, driver->text(*field));

    // Shown, the field reads as it is seen; hidden again, as masked.
    ASSERT_TRUE(driver->press(*eye)) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Hide password"))) << failureContext();
    EXPECT_EQ(driver->text(*field), password);
    ASSERT_TRUE(driver->press(*eye)) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Show password"))) << failureContext();
    EXPECT_PRED1(masked, driver->text(*field));

    // The eye's second change of name is the application's last event: once it is heard, all are.
    const auto eyeRenamed = [&] {
        const auto events = recorder.eventsFrom(field->service);
        return std::count_if(events.begin(), events.end(), [&](const AccessibilityEventRecorder::Event& event) {
            return event.path == eye->path && event.member == QLatin1String("PropertyChange")
                && event.kind == QLatin1String("accessible-name");
        }) >= 2;
    };
    ASSERT_TRUE(waitUntil(eyeRenamed, std::chrono::seconds(20))) << "the eye button's renaming was not heard";

    const QString heard = password.left(2);
    std::map<QString, QString> readings;
    const auto reading = [&](const QString& path) -> const QString& {
        auto known = readings.find(path);
        if (known == readings.end()) {
            known = readings.emplace(path, recorder.readingsOf(field->service, path)).first;
        }
        return known->second;
    };
    const auto events = recorder.eventsFrom(field->service);
    int carrying = 0;
    for (const AccessibilityEventRecorder::Event& event : events) {
        const bool inData = event.data.contains(heard);
        const bool inSource = reading(event.path).contains(heard);
        const bool inReferenced = !event.referencedPath.isEmpty() && reading(event.referencedPath).contains(heard);
        if (inData || inSource || inReferenced) {
            ++carrying;
            ADD_FAILURE()
                << event.member.toStdString() << " \"" << event.kind.toStdString() << "\" from "
                << event.path.toStdString() << (inData ? " carries " : " whose source reads ")
                << (inData ? event.data : reading(inSource ? event.path : event.referencedPath)).toStdString();
        }
    }
    std::cout << "[ events   ] " << events.size() << " accessibility events from the application, " << carrying
              << " carrying the password" << std::endl;
    EXPECT_GT(events.size(), 0u);
}

} // namespace
} // namespace qst::test

#include "PasswordScenarioTest.moc"
