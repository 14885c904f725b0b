#include "QSTPlatform/linux/ProcessExitWatcher.h"

#include "QSTShared/Log.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <sys/syscall.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace qst {

namespace {

// Through syscall(): glibc 2.36 declares its wrappers without C linkage for C++.
int pidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0u));
}

int pidfdSendSignal(int pidfd, int signal)
{
    return int(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u));
}

} // namespace

ProcessExitWatcher::~ProcessExitWatcher()
{
    for (const auto& watch : std::as_const(watches_)) {
        watch->notifier.reset();
        closePidfd(watch->pidfd);
    }
}

int ProcessExitWatcher::openPidfd(qint64 pid)
{
    if (pid <= 0 || pid > qint64(std::numeric_limits<pid_t>::max())) {
        errno = ESRCH;
        return -1;
    }
    return pidfdOpen(static_cast<pid_t>(pid));
}

bool ProcessExitWatcher::sendKill(int pidfd)
{
    if (pidfdSendSignal(pidfd, SIGKILL) != 0) {
        QST_LOG_WARNING("Could not end the process: {}", std::strerror(errno));
        return false;
    }
    return true;
}

void ProcessExitWatcher::closePidfd(int pidfd)
{
    if (pidfd >= 0) {
        ::close(pidfd);
    }
}

bool ProcessExitWatcher::watch(qint64 pid)
{
    if (watches_.contains(pid)) {
        return true;
    }
    const int pidfd = openPidfd(pid);
    if (pidfd < 0) {
        if (errno == ESRCH) {
            QMetaObject::invokeMethod(
                this, [this, pid] { emit exited(pid); }, Qt::QueuedConnection);
        } else {
            QST_LOG_WARNING("Cannot watch process {}: {}", pid, std::strerror(errno));
        }
        return false;
    }
    auto watch = std::make_shared<Watch>();
    watch->pidfd = pidfd;
    // A pidfd becomes readable when its process has ended.
    watch->notifier = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
    connect(watch->notifier.get(), &QSocketNotifier::activated, this, [this, pid] { finish(pid); });
    watches_.insert(pid, std::move(watch));
    return true;
}

void ProcessExitWatcher::finish(qint64 pid)
{
    const std::shared_ptr<Watch> watch = watches_.take(pid);
    if (!watch) {
        return;
    }
    watch->notifier->setEnabled(false);
    // The notifier is inside its own signal: it goes from the event loop.
    watch->notifier.release()->deleteLater();
    closePidfd(watch->pidfd);
    emit exited(pid);
}

} // namespace qst
