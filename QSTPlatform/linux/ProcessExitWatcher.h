#pragma once

#include <QHash>
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace qst {

// Tells when processes end, through a pidfd per process: the pidfd stands for the process that
// had the pid when the watch began, so a pid that the system gives to a new process later is
// never mistaken for it. Main thread only.
class ProcessExitWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ProcessExitWatcher() override;

    // Watches `pid` until it ends (nothing more when it is watched already). Answers whether the
    // process exists; when it has ended already, `exited` follows from the event loop.
    bool watch(qint64 pid);

    bool isWatching(qint64 pid) const { return watches_.contains(pid); }

    // Sends SIGKILL through a pidfd opened now, but only when `stillOwns`, asked after the pidfd
    // is open, confirms that the process with this pid is the one meant. Answers whether the
    // signal went out.
    template <typename Confirm> static bool kill(qint64 pid, Confirm&& stillOwns)
    {
        const int pidfd = openPidfd(pid);
        if (pidfd < 0) {
            return false;
        }
        const bool sent = stillOwns() && sendKill(pidfd);
        closePidfd(pidfd);
        return sent;
    }

signals:
    void exited(qint64 pid);

private:
    struct Watch {
        int pidfd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    static int openPidfd(qint64 pid);
    static bool sendKill(int pidfd);
    static void closePidfd(int pidfd);
    void finish(qint64 pid);

    QHash<qint64, std::shared_ptr<Watch>> watches_;
};

} // namespace qst
