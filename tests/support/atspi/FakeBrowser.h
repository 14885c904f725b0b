#pragma once

// A browser's accessibility tree served by qst_fake_browser (tests/support/atspi/FakeBrowserMain.cpp)
// on a session bus of the test's own, with a window on the X server. Header-only.

#include "Async.h"
#include "PrivateKeyring.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <optional>
#include <sys/prctl.h>

namespace qst::test {

// The fake browser (qst_fake_browser, whose path a program that starts it defines as
// QST_FAKE_BROWSER), started on `bus` with a scenario (see FakeBrowserMain.cpp); ended with the
// object, or with this process.
class FakeBrowser {
public:
    ~FakeBrowser()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10'000);
        }
    }

    // Empty once its window is shown and its tree served, else why not.
    QString start(const PrivateSessionBus& bus, const QByteArray& scenario)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        process_.setProcessEnvironment(environment);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start(QStringLiteral(QST_FAKE_BROWSER), { QString::fromUtf8(scenario) });
        const std::optional<QByteArray> ready = waitForLine("ready ");
        if (!ready) {
            return QStringLiteral("the fake browser did not come up: ")
                + QString::fromUtf8(process_.readAllStandardError());
        }
        bus_ = bus.connection();
        service_ = QString::fromUtf8(*ready);
        return {};
    }

    qint64 pid() const { return process_.processId(); }

    // The person does `change` (see FakeBrowserMain.cpp); answers once the tree shows it.
    bool tell(const QByteArray& change)
    {
        process_.write(change + '\n');
        return process_.waitForBytesWritten(10'000) && waitForLine("applied").has_value();
    }

    // The person closes tab `index` with its close button; answers once it has closed.
    bool personCloses(int index, const QByteArray& title)
    {
        QDBusMessage click
            = QDBusMessage::createMethodCall(service_, QStringLiteral("/org/a11y/atspi/accessible/close%1").arg(index),
                QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
        click.setArguments({ qint32(0) });
        if (bus_.call(click, QDBus::Block, 10'000).type() != QDBusMessage::ReplyMessage) {
            return false;
        }
        const std::optional<QByteArray> rest = waitForLine("closed " + title);
        return rest && rest->isEmpty();
    }

    // The person selects tab `index`, as a click on it does.
    bool personSelects(int index)
    {
        QDBusMessage click
            = QDBusMessage::createMethodCall(service_, QStringLiteral("/org/a11y/atspi/accessible/tab%1").arg(index),
                QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
        click.setArguments({ qint32(0) });
        return bus_.call(click, QDBus::Block, 10'000).type() == QDBusMessage::ReplyMessage;
    }

    // The titles of the tabs closed since the person's close, once the browser has quit.
    QStringList closed()
    {
        process_.kill();
        process_.waitForFinished(10'000);
        output_ += process_.readAllStandardOutput();
        QStringList titles;
        for (const QByteArray& line : output_.split('\n')) {
            if (line.startsWith("closed ")) {
                titles.append(QString::fromUtf8(line.mid(7)));
            }
        }
        return titles;
    }

    // Stops and resumes the whole browser: one that does not answer.
    void pause() { ::kill(pid_t(pid()), SIGSTOP); }
    void resume() { ::kill(pid_t(pid()), SIGCONT); }

    // Asks the browser a question it takes as a mark: printed, where it logs its questions, after
    // every question asked before it (they reach it in order), also while it is stopped.
    void mark(const QString& name)
    {
        bus_.send(QDBusMessage::createMethodCall(service_, QStringLiteral("/org/a11y/atspi/accessible/") + name,
            QStringLiteral("org.qst.Test"), QStringLiteral("Mark")));
    }

    // The lines printed up to the mark `name`, once it is; none when the browser ended first.
    std::optional<QList<QByteArray>> linesUntilMark(const QString& name)
    {
        const QByteArray last = "asked Mark /org/a11y/atspi/accessible/" + name.toUtf8();
        QList<QByteArray> lines;
        bool found = false;
        waitUntil([&] {
            output_ += process_.readAllStandardOutput();
            for (qsizetype end = output_.indexOf('\n'); end >= 0 && !found; end = output_.indexOf('\n')) {
                lines.append(output_.left(end));
                output_.remove(0, end + 1);
                found = lines.constLast() == last;
            }
            return found || process_.state() == QProcess::NotRunning;
        });
        return found ? std::optional(lines) : std::nullopt;
    }

    // How many questions the browser chose to answer late, once closed() has ended it.
    qsizetype lateAnswers() const { return output_.count("\nlate ") + (output_.startsWith("late ") ? 1 : 0); }

private:
    // The rest of the first line after the output so far that starts with `start`, which it
    // takes; none when the browser ended first.
    std::optional<QByteArray> waitForLine(const QByteArray& start)
    {
        std::optional<QByteArray> rest;
        waitUntil([&] {
            output_ += process_.readAllStandardOutput();
            const qsizetype at = output_.indexOf(start);
            const qsizetype end = at >= 0 ? output_.indexOf('\n', at) : -1;
            if (end >= 0) {
                rest = output_.mid(at + start.size(), end - at - start.size());
                output_.remove(0, end + 1);
                return true;
            }
            return process_.state() == QProcess::NotRunning;
        });
        return rest;
    }

    QProcess process_;
    QByteArray output_;
    QDBusConnection bus_ { QString() };
    QString service_;
};

} // namespace qst::test
