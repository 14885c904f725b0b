#pragma once

// An accessibility reader over an element tree that the test builds: applications by process,
// their windows with window numbers, elements with their attributes and children, and the
// focused element. Every read is recorded, so that a test can tell what was never read.
//
//   FakeAccessibilityReader ax;
//   const auto app = ax.application(501);
//   const auto window = ax.addWindow(app, "W", 77);
//   ax.add(window, "P", { .role = ax.text("AXStaticText"), .value = ax.text("hello") });
//
// An element the tree does not hold (that of a process without an accessibility server) answers
// every read with `cannotComplete`.
//
// Header-only, so that test programs that link QSTPlatform can use it while QSTTestSupport does
// not depend on QSTPlatform.

#include "QSTPlatform/AccessibilityReader.h"

#include <QHash>
#include <QStringList>

#include <utility>

namespace qst::test {

class FakeAccessibilityReader : public AccessibilityReader {
public:
    template <typename T> using Result = AccessibilityResult<T>;

    // One element. Attributes it does not have answer `attributeUnsupported`.
    struct Node {
        Result<QString> role = missing<QString>();
        Result<QString> subrole = missing<QString>();
        Result<QString> value = missing<QString>();
        Result<QString> title = missing<QString>();
        Result<QString> description = missing<QString>();
        // For a web area: the address of its page.
        Result<QString> url = missing<QString>();
        // Replaces the answer built from the children added below this element.
        std::optional<Result<QList<AccessibilityElement>>> childrenAnswer;
        // Replaces the answer built from the windows added to this application.
        std::optional<Result<QList<AccessibilityElement>>> windowsAnswer;
        // For a window element: its window number.
        Result<quint32> windowNumber = missing<quint32>();
        // For an application: its focused element.
        Result<AccessibilityElement> focused = missing<AccessibilityElement>();

        QList<AccessibilityElement> children;
        QList<AccessibilityElement> windows;
    };

    // The reads made, in order: "<element path>:<attribute>", such as "P:AXValue". Not kept while
    // `recordReads` is false (a benchmark that reads the same tree over and over).
    QStringList reads;
    bool recordReads = true;
    // The manual-accessibility switches set, in order: "<element path>=true".
    QStringList manualAccessibilityRequests;
    AccessibilityStatus manualAccessibilityAnswer = AccessibilityStatus::success;

    static Result<QString> text(const QString& value) { return { AccessibilityStatus::success, value }; }
    template <typename T> static Result<T> missing() { return { AccessibilityStatus::attributeUnsupported, {} }; }
    // A value of another type than asked for (a number, styled text, a list of other things).
    template <typename T> static Result<T> otherType() { return { AccessibilityStatus::success, {} }; }
    template <typename T> static Result<T> failed(AccessibilityStatus status) { return { status, {} }; }

    // The element of the application of process `pid`, added to the tree.
    AccessibilityElement application(qint64 pid)
    {
        const AccessibilityElement element = applicationElement(pid);
        nodes_.insert(element.path, Node {});
        return element;
    }

    // A window of `application` named `path`, with its window number.
    AccessibilityElement addWindow(const AccessibilityElement& application, const QString& path, quint32 number)
    {
        Node window;
        window.role = text(QStringLiteral("AXWindow"));
        window.windowNumber = { AccessibilityStatus::success, number };
        const AccessibilityElement element = insert(path, std::move(window));
        nodes_[application.path].windows.append(element);
        return element;
    }

    // An element named `path`, the last child of `parent`.
    AccessibilityElement add(const AccessibilityElement& parent, const QString& path, Node node)
    {
        const AccessibilityElement element = insert(path, std::move(node));
        nodes_[parent.path].children.append(element);
        return element;
    }

    // An element named `path` that belongs to no parent (a window element before it is listed,
    // a focused element).
    AccessibilityElement insert(const QString& path, Node node)
    {
        nodes_.insert(path, std::move(node));
        return { QStringLiteral("fake"), path };
    }

    Node& node(const AccessibilityElement& element) { return nodes_[element.path]; }

    void focus(const AccessibilityElement& application, const AccessibilityElement& element)
    {
        nodes_[application.path].focused = { AccessibilityStatus::success, element };
    }

    // The elements whose attribute `attribute` was read, in order.
    QStringList readsOf(const QString& attribute) const
    {
        QStringList paths;
        for (const QString& read : reads) {
            if (read.endsWith(QLatin1Char(':') + attribute)) {
                paths.append(read.section(QLatin1Char(':'), 0, 0));
            }
        }
        return paths;
    }

    AccessibilityElement applicationElement(qint64 processIdentifier) override
    {
        return { QStringLiteral("fake"), QStringLiteral("app%1").arg(processIdentifier) };
    }

    AccessibilityStatus setManualAccessibility(const AccessibilityElement& application, bool enabled) override
    {
        manualAccessibilityRequests.append(
            application.path + (enabled ? QStringLiteral("=true") : QStringLiteral("=false")));
        return nodes_.contains(application.path) ? manualAccessibilityAnswer : AccessibilityStatus::cannotComplete;
    }

    Result<QList<AccessibilityElement>> windows(const AccessibilityElement& application) override
    {
        return read<QList<AccessibilityElement>>(application, QStringLiteral("AXWindows"), [](const Node& node) {
            return node.windowsAnswer.value_or(
                Result<QList<AccessibilityElement>> { AccessibilityStatus::success, node.windows });
        });
    }

    Result<QString> role(const AccessibilityElement& element) override
    {
        return read<QString>(element, QStringLiteral("AXRole"), [](const Node& node) { return node.role; });
    }

    Result<QString> subrole(const AccessibilityElement& element) override
    {
        return read<QString>(element, QStringLiteral("AXSubrole"), [](const Node& node) { return node.subrole; });
    }

    Result<QString> value(const AccessibilityElement& element) override
    {
        return read<QString>(element, QStringLiteral("AXValue"), [](const Node& node) { return node.value; });
    }

    Result<QString> title(const AccessibilityElement& element) override
    {
        return read<QString>(element, QStringLiteral("AXTitle"), [](const Node& node) { return node.title; });
    }

    Result<QString> description(const AccessibilityElement& element) override
    {
        return read<QString>(
            element, QStringLiteral("AXDescription"), [](const Node& node) { return node.description; });
    }

    Result<QString> url(const AccessibilityElement& element) override
    {
        return read<QString>(element, QStringLiteral("AXURL"), [](const Node& node) { return node.url; });
    }

    Result<QList<AccessibilityElement>> children(const AccessibilityElement& element) override
    {
        return read<QList<AccessibilityElement>>(element, QStringLiteral("AXChildren"), [](const Node& node) {
            return node.childrenAnswer.value_or(
                Result<QList<AccessibilityElement>> { AccessibilityStatus::success, node.children });
        });
    }

    Result<AccessibilityElement> focusedElement(const AccessibilityElement& application) override
    {
        return read<AccessibilityElement>(
            application, QStringLiteral("AXFocusedUIElement"), [](const Node& node) { return node.focused; });
    }

    Result<quint32> windowNumber(const AccessibilityElement& window) override
    {
        return read<quint32>(
            window, QStringLiteral("window number"), [](const Node& node) { return node.windowNumber; });
    }

private:
    template <typename T, typename Answer>
    Result<T> read(const AccessibilityElement& element, const QString& attribute, Answer answer)
    {
        if (recordReads) {
            reads.append(element.path + QLatin1Char(':') + attribute);
        }
        const auto it = nodes_.constFind(element.path);
        if (it == nodes_.constEnd()) {
            return failed<T>(AccessibilityStatus::cannotComplete);
        }
        return answer(*it);
    }

    QHash<QString, Node> nodes_;
};

} // namespace qst::test
