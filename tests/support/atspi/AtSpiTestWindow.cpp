// A small application that shows text through the accessibility bus, for the AT-SPI reader's
// tests: labels, a line edit with text, two password fields and labels nested in groups. The
// second password field hands its text to whoever asks (as a careless toolkit might), so that a
// reader that asks is caught.
//
// Options:
//   --text <words>   one more label, at the top, showing <words>
//   --line <words>   the line edit's text in place of its own
//   --labels <n>     n more labels below the fields, in a scrolled list, each showing
//                    "Note <i> on gardening."
//
// Prints "ready <window id>" on standard output once its window is shown and active. Reads
// commands, one a line, on standard input:
//   focus line       the line edit takes the keyboard focus
//   focus password   the password field takes the keyboard focus
//   focus leaky      the password field that would tell its text takes the keyboard focus
//   label <i> <text> label i of --labels shows <text>; answered with "labelled <i>"
//   quit             the application quits
// Answers each focus command with "focused <name>" once the window is active again and the focus
// has moved.

#include <QAccessibleWidget>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

// A password field whose accessible text is its secret.
class LeakyPasswordField : public QWidget {
public:
    explicit LeakyPasswordField(QString secret) : secret_(std::move(secret))
    {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(20);
    }
    const QString& secret() const { return secret_; }

private:
    QString secret_;
};

class LeakyPasswordAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LeakyPasswordAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::EditableText) { }

    // The widget's text(Text) stays visible beside the text interface's text(start, end).
    using QAccessibleWidget::text;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.passwordEdit = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return secret().mid(startOffset, endOffset < 0 ? -1 : endOffset - startOffset);
    }
    int characterCount() const override { return int(secret().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    const QString& secret() const { return static_cast<LeakyPasswordField*>(widget())->secret(); }
};

QAccessibleInterface* leakyFactory(const QString&, QObject* object)
{
    if (auto* field = dynamic_cast<LeakyPasswordField*>(object)) {
        return new LeakyPasswordAccessible(field);
    }
    return nullptr;
}

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QAccessible::installFactory(leakyFactory);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Accessible text window"));
    auto* content = new QWidget;
    window.setCentralWidget(content);
    auto* layout = new QVBoxLayout(content);
    const QStringList arguments = QApplication::arguments();
    const qsizetype textOption = arguments.indexOf(QStringLiteral("--text"));
    if (textOption >= 0 && textOption + 1 < arguments.size()) {
        layout->addWidget(new QLabel(arguments.at(textOption + 1)));
    }
    layout->addWidget(new QLabel(QStringLiteral("Hello from the top label")));

    auto* group = new QGroupBox(QStringLiteral("Outer group"));
    auto* groupLayout = new QVBoxLayout(group);
    auto* inner = new QGroupBox(QStringLiteral("Inner group"));
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->addWidget(new QLabel(QStringLiteral("Deeply nested words")));
    groupLayout->addWidget(inner);
    layout->addWidget(group);

    const qsizetype lineOption = arguments.indexOf(QStringLiteral("--line"));
    auto* line = new QLineEdit(lineOption >= 0 && lineOption + 1 < arguments.size()
            ? arguments.at(lineOption + 1)
            : QStringLiteral("typed into the line edit"));
    line->setObjectName(QStringLiteral("line"));
    layout->addWidget(line);

    auto* password = new QLineEdit(QStringLiteral("hunter2secret"));
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password);

    auto* leaky = new LeakyPasswordField(QStringLiteral("leakysecret"));
    leaky->setObjectName(QStringLiteral("leaky"));
    layout->addWidget(leaky);

    QList<QLabel*> labels;
    const qsizetype labelsOption = arguments.indexOf(QStringLiteral("--labels"));
    if (labelsOption >= 0 && labelsOption + 1 < arguments.size()) {
        auto* list = new QWidget;
        auto* listLayout = new QVBoxLayout(list);
        const int count = arguments.at(labelsOption + 1).toInt();
        for (int i = 0; i < count; ++i) {
            labels.append(new QLabel(QStringLiteral("Note %1 on gardening.").arg(i)));
            listLayout->addWidget(labels.constLast());
        }
        auto* scroll = new QScrollArea;
        scroll->setWidget(list);
        layout->addWidget(scroll);
    }

    window.resize(420, labels.isEmpty() ? 320 : 600);
    window.show();
    window.activateWindow();
    line->setFocus();

    // Ready once the window is active and the line edit has the focus. A window manager that
    // was still starting may have missed the window or the request to activate it: the window
    // is shown again now and then, and activation asked again more often.
    auto* readiness = new QTimer(&app);
    int ticks = 0;
    QObject::connect(readiness, &QTimer::timeout, &app, [&] {
        if (window.isActiveWindow() && line->hasFocus()) {
            readiness->stop();
            say("ready " + QByteArray::number(quint64(window.winId())));
            return;
        }
        ++ticks;
        if (ticks % 100 == 0) {
            window.hide();
            window.show();
        }
        if (ticks % 25 == 0) {
            window.raise();
            window.activateWindow();
            line->setFocus();
        }
    });
    readiness->start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "quit") {
                app.quit();
            } else if (command.startsWith("label ")) {
                const QList<QByteArray> parts = command.mid(6).split(' ');
                const int index = parts.value(0).toInt();
                if (index >= 0 && index < labels.size()) {
                    labels.at(index)->setText(QString::fromUtf8(command.mid(6 + parts.value(0).size() + 1)));
                    say("labelled " + QByteArray::number(index));
                }
            } else if (command.startsWith("focus ")) {
                QWidget* target = command == "focus password" ? password
                    : command == "focus leaky"                ? static_cast<QWidget*>(leaky)
                                                              : line;
                target->setFocus();
                window.raise();
                window.activateWindow();
                const QByteArray name = target->objectName().toUtf8();
                auto* wait = new QTimer(&app);
                QObject::connect(wait, &QTimer::timeout, &app, [=] {
                    if (target->hasFocus()) {
                        wait->stop();
                        wait->deleteLater();
                        say("focused " + name);
                    }
                });
                wait->start(10);
            }
        }
    });

    return app.exec();
}
