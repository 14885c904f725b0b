#pragma once

// The window application of this folder (AtSpiTestWindow.cpp), running as another process whose
// text is readable over the accessibility bus. The program that uses it defines
// QST_ATSPI_TEST_WINDOW as the path of the built window application.

#include "Async.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <optional>
#include <sys/types.h>

namespace qst::test {

class AccessibleTextWindow {
public:
    ~AccessibleTextWindow()
    {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        resume();
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished(10'000);
        }
    }

    // Starts the application with `arguments` and waits until its window is shown and active.
    // `program` is the window application or a copy of it.
    bool start(const QStringList& arguments = {}, const QString& program = QStringLiteral(QST_ATSPI_TEST_WINDOW))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
        const std::optional<QByteArray> ready = waitForLine("ready ");
        if (!ready) {
            return false;
        }
        bool parsed = false;
        windowId_ = ready->mid(6).toUInt(&parsed);
        return parsed;
    }

    // The X11 id of the window, once started.
    quint32 windowId() const { return windowId_; }
    qint64 pid() const { return process_.processId(); }

    // Sends a command and waits for the application's answer.
    bool command(const QByteArray& line, const QByteArray& answer)
    {
        process_.write(line + '\n');
        return waitForLine(answer).has_value();
    }

    bool quit()
    {
        process_.write("quit\n");
        return process_.state() == QProcess::NotRunning
            || waitUntil([&] { return process_.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
    }

    // Stops and resumes the whole process: an application that does not answer.
    void pause() { ::kill(pid_t(pid()), SIGSTOP); }
    void resume() { ::kill(pid_t(pid()), SIGCONT); }

private:
    std::optional<QByteArray> waitForLine(const QByteArray& prefix)
    {
        std::optional<QByteArray> found;
        waitUntil(
            [&] {
                output_ += process_.readAllStandardOutput();
                qsizetype end;
                while (!found && (end = output_.indexOf('\n')) >= 0) {
                    const QByteArray line = output_.left(end);
                    output_.remove(0, end + 1);
                    if (line.startsWith(prefix)) {
                        found = line;
                    }
                }
                return found.has_value() || process_.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(60));
        return found;
    }

    QProcess process_;
    QByteArray output_;
    quint32 windowId_ = 0;
};

} // namespace qst::test
