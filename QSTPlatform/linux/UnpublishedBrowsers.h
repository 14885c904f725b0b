#pragma once

#include "QSTPlatform/RunningApplication.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace qst {

// The running browsers that cannot be read over the accessibility bus until they are restarted (a
// Chromium started while the bus was switched off), and what the person is told about them: a
// desktop notice once per browser process, naming the browser and what to do, and the same words
// for the pages that show them. A browser leaves the list when its process ends, and its process
// number is forgotten with it. Main thread only.
class UnpublishedBrowsers : public QObject {
    Q_OBJECT

public:
    // Shows a notice: its title and its text.
    using Notify = std::function<void(const QString& summary, const QString& body)>;
    // Whether a process still runs.
    using IsRunning = std::function<bool(qint64 process)>;

    static constexpr int kRefreshIntervalMs = 2000;

    // `bus`: where the desktop's notices are shown (org.freedesktop.Notifications). A desktop
    // without one gets a warning in the log, once.
    static Notify desktopNotices(QDBusConnection bus);
    static bool processIsRunning(qint64 process);

    explicit UnpublishedBrowsers(Notify notify = desktopNotices(QDBusConnection::sessionBus()),
        IsRunning isRunning = &UnpublishedBrowsers::processIsRunning, QObject* parent = nullptr);

    // A browser process that cannot be read: the first time it is met, the notice is shown.
    void add(const RunningApplication& browser);
    // Forgets the browsers whose processes have ended (also done every kRefreshIntervalMs).
    void refresh();

    // The names of the browsers to restart, each once, in the order they were met.
    QStringList names() const;
    // What the person is told, for the names given: none for no name.
    static QString noticeTitle(const QStringList& names);
    static QString noticeText(const QStringList& names);
    // The text for the browsers listed now; empty when none.
    QString notice() const { return noticeText(names()); }

signals:
    void changed();

private:
    Notify notify_;
    IsRunning isRunning_;
    // The browser processes met that still run, in the order they were met.
    QList<RunningApplication> browsers_;
    QTimer refresh_;
};

} // namespace qst
