#pragma once

// Drives another process's interface over the accessibility bus, the way a screen reader or a
// test robot does: finds controls by role and accessible name, presses them, types into fields.
// For the scenario tests of the real application. Synchronous calls with a short time-out each;
// the driven process runs its own event loop.
//
// Header-only, so that QSTTestSupport does not link the accessibility protocol.

#include "Async.h"

#include "QSTPlatform/linux/AtSpiProtocol.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QRect>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace qst::test {

class AtSpiUiDriver {
public:
    struct Element {
        QString service;
        QString path;
        QString role; // the role's name, as "push button", "text", "page tab"
        QString name;
        quint64 states = 0;
        int depth = 0;
        QString window; // the name of the top-level window it is in

        bool showing() const { return atspi::hasState(states, atspi::stateShowing); }
    };

    // Drives the process `pid` once it has joined the accessibility bus.
    explicit AtSpiUiDriver(qint64 pid) : pid_(pid) { }

    ~AtSpiUiDriver()
    {
        if (connection_) {
            const QString name = connection_->name();
            connection_.reset();
            QDBusConnection::disconnectFromBus(name);
        }
    }

    AtSpiUiDriver(const AtSpiUiDriver&) = delete;
    AtSpiUiDriver& operator=(const AtSpiUiDriver&) = delete;

    // Every element of the process's tree, depth first; empty while the process is not on the bus.
    //
    // The tree is read a level at a time: the calls for every element of a level (its role, name,
    // states and children) go out together, and the process answers them one after the other. Made
    // one by one, each of the hundreds of calls of a window's tree would wait for its own way there
    // and back through the bus, three processes woken in turn, which on a busy machine is most of
    // the time a walk takes.
    std::vector<Element> elements()
    {
        const std::optional<Element> root = application();
        if (!root) {
            return {};
        }
        std::vector<Element> all { *root };
        std::vector<std::vector<std::size_t>> childrenOf(1);
        // The elements read in the next round: the root needs only its children.
        std::vector<std::size_t> level { 0 };
        bool described = true;
        while (!level.empty()) {
            std::vector<QDBusMessage> calls;
            for (const std::size_t index : level) {
                if (!described) {
                    calls.push_back(message(all[index], atspi::accessibleInterface, QStringLiteral("GetRoleName")));
                    calls.push_back(message(all[index], atspi::propertiesInterface, QStringLiteral("Get"),
                        { atspi::accessibleInterface, QStringLiteral("Name") }));
                    calls.push_back(message(all[index], atspi::accessibleInterface, QStringLiteral("GetState")));
                }
                if (all[index].depth < maximumDepth) {
                    calls.push_back(message(all[index], atspi::accessibleInterface, QStringLiteral("GetChildren")));
                }
            }
            const std::vector<QDBusMessage> replies = callAll(calls);
            if (replies.size() != calls.size()) {
                return {};
            }
            std::vector<std::size_t> next;
            std::size_t reply = 0;
            for (const std::size_t index : level) {
                if (!described) {
                    Element& element = all[index];
                    const QDBusMessage& role = replies[reply++];
                    if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty()) {
                        element.role = role.arguments().constFirst().toString();
                    }
                    element.name = atspi::stringVariant(replies[reply++]).value_or(QString());
                    element.states = atspi::stateSet(replies[reply++]).value_or(0);
                }
                if (all[index].depth < maximumDepth) {
                    const auto list = atspi::elementList(replies[reply++], 10'000);
                    for (const AccessibilityElement& child : list.value_or(QList<AccessibilityElement> {})) {
                        Element element { child.server, child.path };
                        element.depth = all[index].depth + 1;
                        all.push_back(std::move(element));
                        childrenOf.emplace_back();
                        childrenOf[index].push_back(all.size() - 1);
                        next.push_back(all.size() - 1);
                    }
                }
            }
            level = std::move(next);
            described = false;
        }
        // Depth first, as the tree reads; each element in the window of its ancestor at depth 1.
        std::vector<Element> found;
        found.reserve(all.size());
        std::vector<std::size_t> stack { 0 };
        while (!stack.empty()) {
            const std::size_t index = stack.back();
            stack.pop_back();
            Element& element = all[index];
            for (const std::size_t child : childrenOf[index]) {
                all[child].window = all[child].depth == 1 ? all[child].name : element.window;
            }
            stack.insert(stack.end(), childrenOf[index].rbegin(), childrenOf[index].rend());
            found.push_back(std::move(element));
        }
        return found;
    }

    // The first showing element with `role` whose name is `name`, in the window named `window`
    // when one is given.
    std::optional<Element> find(const QString& role, const QString& name, const QString& window = {})
    {
        for (const Element& element : elements()) {
            if (element.role == role && element.name == name && element.showing()
                && (window.isEmpty() || element.window == window)) {
                return element;
            }
        }
        return std::nullopt;
    }

    // The first showing element with `role` inside the showing element named `container` (a
    // group that names what it holds, as a masked field's).
    std::optional<Element> findWithin(const QString& container, const QString& role)
    {
        std::optional<int> containerDepth;
        for (const Element& element : elements()) {
            if (containerDepth && element.depth <= *containerDepth) {
                containerDepth.reset();
            }
            if (containerDepth && element.role == role && element.showing()) {
                return element;
            }
            if (!containerDepth && element.name == container && element.showing()) {
                containerDepth = element.depth;
            }
        }
        return std::nullopt;
    }

    // Waits up to `bound` for `find` to succeed.
    std::optional<Element> waitFor(const QString& role, const QString& name,
        std::chrono::milliseconds bound = kHangBound, const QString& window = {})
    {
        std::optional<Element> found;
        waitUntil([&] { return (found = find(role, name, window)).has_value(); }, bound);
        return found;
    }

    // Runs the element's press action ("Press", else its first action), as a click would.
    bool press(const Element& element)
    {
        const QStringList names = actions(element);
        int index = int(names.indexOf(QStringLiteral("Press")));
        if (index < 0) {
            index = std::max(0, int(names.indexOf(QStringLiteral("press"))));
        }
        const QDBusMessage reply = call(element, atspi::actionInterface, QStringLiteral("DoAction"), { index });
        lastError_ = reply.errorMessage();
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().constFirst().toBool();
    }

    // Replaces the text of an editable element, as typing it in would.
    bool type(const Element& element, const QString& text)
    {
        const QDBusMessage reply
            = call(element, QStringLiteral("org.a11y.atspi.EditableText"), QStringLiteral("SetTextContents"), { text });
        lastError_ = reply.errorMessage();
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().constFirst().toBool();
    }

    // The names of the element's actions, in the order the bus lists them.
    // The states of `element` as it tells them now (one call, no walk of the tree); none when it
    // does not answer.
    std::optional<quint64> statesOf(const Element& element)
    {
        return atspi::stateSet(call(element, atspi::accessibleInterface, QStringLiteral("GetState")));
    }

    QStringList actions(const Element& element)
    {
        QStringList names;
        const QDBusMessage reply = call(element, atspi::actionInterface, QStringLiteral("GetActions"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return names;
        }
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString name;
            QString description;
            QString keyBinding;
            list.beginStructure();
            list >> name >> description >> keyBinding;
            list.endStructure();
            names << name;
        }
        list.endArray();
        return names;
    }

    // What the bus said of the last press or typing that failed.
    const QString& lastError() const { return lastError_; }

    // The element's whole text (Text interface).
    QString text(const Element& element)
    {
        const QDBusMessage reply = call(element, atspi::textInterface, QStringLiteral("GetText"), { 0, -1 });
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            ? reply.arguments().constFirst().toString()
            : QString();
    }

    // Where the element lies on the screen (Component interface); none when it does not say.
    std::optional<QRect> extents(const Element& element)
    {
        const QDBusMessage reply
            = call(element, atspi::componentInterface, QStringLiteral("GetExtents"), { QVariant::fromValue(0u) });
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return std::nullopt;
        }
        const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        box.beginStructure();
        box >> x >> y >> width >> height;
        box.endStructure();
        return QRect(x, y, width, height);
    }

    // One line per element, indented by depth: for a failing test's message.
    QString dump()
    {
        QString lines;
        for (const Element& element : elements()) {
            lines += QString(element.depth * 2, u' ') + element.role + QStringLiteral(" \"") + element.name
                + (element.showing() ? QStringLiteral("\"\n") : QStringLiteral("\" (hidden)\n"));
        }
        return lines;
    }

private:
    // A press is answered only once the application's click handler has run, which on a loaded
    // machine can take seconds; a call to an application that is gone fails at once all the same.
    static constexpr int callTimeoutMs = 15000;
    static constexpr int maximumDepth = 64;

    QDBusConnection* bus()
    {
        if (connection_ && connection_->isConnected()) {
            return connection_.get();
        }
        const QDBusMessage addressCall = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(addressCall, QDBus::Block, callTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return nullptr;
        }
        const QString name = QStringLiteral("qst-ui-driver-%1").arg(quintptr(this));
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(reply.arguments().constFirst().toString(), name));
        return connection_->isConnected() ? connection_.get() : nullptr;
    }

    static QDBusMessage message(
        const Element& element, const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(element.service, element.path, interface, method);
        message.setArguments(arguments);
        return message;
    }

    QDBusMessage call(
        const Element& element, const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        QDBusConnection* connection = bus();
        if (!connection) {
            return {};
        }
        return connection->call(message(element, interface, method, arguments), QDBus::Block, callTimeoutMs);
    }

    // Sends all of `calls` before it waits for the first answer (a few hundred at a time, so that
    // the bus holds a bounded number of them); their answers, in the same order. None without a bus.
    std::vector<QDBusMessage> callAll(const std::vector<QDBusMessage>& calls)
    {
        constexpr std::size_t kAtOnce = 256;
        std::vector<QDBusMessage> replies;
        QDBusConnection* connection = bus();
        if (!connection) {
            return replies;
        }
        replies.reserve(calls.size());
        for (std::size_t first = 0; first < calls.size(); first += kAtOnce) {
            std::vector<QDBusPendingCall> pending;
            for (std::size_t index = first; index < std::min(calls.size(), first + kAtOnce); ++index) {
                pending.push_back(connection->asyncCall(calls[index], callTimeoutMs));
            }
            for (QDBusPendingCall& answer : pending) {
                answer.waitForFinished();
                replies.push_back(answer.reply());
            }
        }
        return replies;
    }

    // The process's application element, from the registry's children.
    std::optional<Element> application()
    {
        QDBusConnection* connection = bus();
        if (!connection) {
            return std::nullopt;
        }
        const Element registry { atspi::registryService, atspi::rootPath };
        for (const AccessibilityElement& child : children(registry)) {
            const QDBusMessage pidReply
                = connection->call(QDBusMessage::createMethodCall(atspi::busService, atspi::busPath, atspi::busService,
                                       QStringLiteral("GetConnectionUnixProcessID"))
                        << child.server,
                    QDBus::Block, callTimeoutMs);
            if (pidReply.type() == QDBusMessage::ReplyMessage && !pidReply.arguments().isEmpty()
                && qint64(pidReply.arguments().constFirst().toUInt()) == pid_) {
                return describe({ child.server, child.path }, 0);
            }
        }
        return std::nullopt;
    }

    std::vector<AccessibilityElement> children(const Element& element)
    {
        const QDBusMessage reply = call(element, atspi::accessibleInterface, QStringLiteral("GetChildren"));
        const auto list = atspi::elementList(reply, 10'000);
        return list ? std::vector<AccessibilityElement>(list->begin(), list->end())
                    : std::vector<AccessibilityElement> {};
    }

    Element describe(const Element& reference, int depth)
    {
        Element element = reference;
        element.depth = depth;
        const QDBusMessage role = call(element, atspi::accessibleInterface, QStringLiteral("GetRoleName"));
        if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty()) {
            element.role = role.arguments().constFirst().toString();
        }
        const QDBusMessage name = call(element, atspi::propertiesInterface, QStringLiteral("Get"),
            { atspi::accessibleInterface, QStringLiteral("Name") });
        element.name = atspi::stringVariant(name).value_or(QString());
        const QDBusMessage states = call(element, atspi::accessibleInterface, QStringLiteral("GetState"));
        element.states = atspi::stateSet(states).value_or(0);
        return element;
    }

    qint64 pid_;
    QString lastError_;
    std::unique_ptr<QDBusConnection> connection_;
};

} // namespace qst::test
