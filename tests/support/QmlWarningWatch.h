#pragma once

// Fails the test that owns it when the application's QML complains while it lives: a script
// error (TypeError, ReferenceError), a binding loop, any other warning that names a QML file, or
// an accessibility event that a screen reader's bridge rejects (a value change announced by an
// item that has no value). Declare it as a member of a page test's fixture:
//
//   test::QmlWarningWatch qmlWarnings;   // checked when the fixture goes
//
// Every message is still passed on to the handler installed before. Header-only, for test
// programs that link Qt Gui. Main thread only; one at a time.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

namespace qst::test {

// Whether a line that the application printed is a complaint of its QML or of its accessibility.
inline bool isQmlComplaint(const QString& line)
{
    static const QRegularExpression complaint(QStringLiteral(
        R"(\.qml:\d+|TypeError|ReferenceError|Binding loop|ValueChanged event and no ValueInterface|QML [A-Za-z]+: )"));
    return complaint.match(line).hasMatch();
}

class QmlWarningWatch {
public:
    QmlWarningWatch()
    {
        current() = this;
        previousMessages_ = qInstallMessageHandler(&QmlWarningWatch::onMessage);
        // A bridge to assistive technology looks at every event; here the watch does it. Its
        // handler is installed once and stays, so that one installed after it (the toolkit's),
        // which passes the events on to it, is never cut off; it looks only while a watch lives.
        wasActive_ = QAccessible::isActive();
        static const QAccessible::UpdateHandler earlier
            = QAccessible::installUpdateHandler(&QmlWarningWatch::onAccessibilityEvent);
        earlierUpdates() = earlier;
        QAccessible::setActive(true);
    }

    ~QmlWarningWatch()
    {
        QAccessible::setActive(wasActive_);
        qInstallMessageHandler(previousMessages_);
        current() = nullptr;
        EXPECT_EQ(found_.join(QLatin1Char('\n')).toStdString(), "") << "the QML of the page complained";
    }

    QmlWarningWatch(const QmlWarningWatch&) = delete;
    QmlWarningWatch& operator=(const QmlWarningWatch&) = delete;

    // What was found so far; forget it (for a test that provokes a complaint on purpose).
    QStringList found() const { return found_; }
    void clear() { found_.clear(); }

private:
    static QmlWarningWatch*& current()
    {
        static QmlWarningWatch* watch = nullptr;
        return watch;
    }

    // The handler installed before the watch's; none: Qt's own way to the platform's bridge.
    static QAccessible::UpdateHandler& earlierUpdates()
    {
        static QAccessible::UpdateHandler handler = nullptr;
        return handler;
    }

    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (QmlWarningWatch* watch = current()) {
            const QString file = QString::fromUtf8(context.file ? context.file : "");
            if (type != QtDebugMsg && type != QtInfoMsg
                && (isQmlComplaint(message) || file.endsWith(QLatin1String(".qml")))) {
                watch->found_ << message;
            }
            if (watch->previousMessages_) {
                watch->previousMessages_(type, context, message);
                return;
            }
        }
        fprintf(stderr, "%s\n", qPrintable(message));
    }

    static void onAccessibilityEvent(QAccessibleEvent* event)
    {
        QmlWarningWatch* watch = current();
        if (watch && event->type() == QAccessible::ValueChanged) {
            QAccessibleInterface* accessible = event->accessibleInterface();
            if (accessible && !accessible->valueInterface() && accessible->role() != QAccessible::ComboBox) {
                QObject* source = accessible->object();
                watch->found_ << QStringLiteral("ValueChanged event and no ValueInterface: %1 (%2)")
                                     .arg(source ? source->objectName() : QString(),
                                         source ? QString::fromLatin1(source->metaObject()->className()) : QString());
            }
        }
        if (earlierUpdates()) {
            earlierUpdates()(event);
            return;
        }
        // Sent again without any handler, so that it takes Qt's own way.
        const QAccessible::UpdateHandler installed = QAccessible::installUpdateHandler(nullptr);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(installed);
    }

    QtMessageHandler previousMessages_ = nullptr;
    bool wasActive_ = false;
    QStringList found_;
};

} // namespace qst::test
