#include "QSTPlatform/linux/UnixSignalWatcher.h"

#include "QSTShared/Log.h"

#include <QDateTime>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace qst {

namespace {

// [0] is written by the handler, [1] read by the event loop.
int socketPair[2] = { -1, -1 };

// What the handler writes for each signal: its number and when it arrived, by the wall clock (the
// clock of the log's records). Small enough to be written whole, or not at all.
struct Arrival {
    int signalNumber = 0;
    timespec time {};
};

extern "C" void writeSignalNumber(int signalNumber)
{
    const int savedErrno = errno;
    Arrival arrival;
    arrival.signalNumber = signalNumber;
    ::clock_gettime(CLOCK_REALTIME, &arrival.time);
    // Nothing to do when the socket is full: a signal is already waiting to be read.
    [[maybe_unused]] const ssize_t written = ::write(socketPair[0], &arrival, sizeof arrival);
    errno = savedErrno;
}

// Blocks (SIG_BLOCK) or unblocks (SIG_UNBLOCK) these signals in the calling thread.
template <typename Iterator> void changeSignalMask(int how, Iterator begin, Iterator end)
{
    sigset_t set;
    sigemptyset(&set);
    for (Iterator it = begin; it != end; ++it) {
        sigaddset(&set, *it);
    }
    ::pthread_sigmask(how, &set, nullptr);
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), signals_(signalNumbers)
{
    // Whatever comes of it, the signals held until now are let through at the end: to the handler
    // when it is installed, else to their default action.
    const struct LetThrough {
        const std::vector<int>& signalNumbers;
        ~LetThrough() { changeSignalMask(SIG_UNBLOCK, signalNumbers.begin(), signalNumbers.end()); }
    } letThrough { signals_ };
    if (socketPair[0] != -1) {
        QST_LOG_ERROR("Termination signals are already watched");
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, socketPair) != 0) {
        QST_LOG_ERROR("Termination signals cannot be watched: {}", std::strerror(errno));
        socketPair[0] = socketPair[1] = -1;
        return;
    }
    struct sigaction action { };
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : signals_) {
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            QST_LOG_ERROR("No handler for signal {}: {}", signalNumber, std::strerror(errno));
        }
    }
    notifier_ = std::make_unique<QSocketNotifier>(socketPair[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UnixSignalWatcher::readWaiting);
}

void UnixSignalWatcher::holdUntilWatched(std::initializer_list<int> signalNumbers)
{
    changeSignalMask(SIG_BLOCK, signalNumbers.begin(), signalNumbers.end());
}

std::optional<int> UnixSignalWatcher::takeHeld(std::initializer_list<int> signalNumbers)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : signalNumbers) {
        sigaddset(&set, signalNumber);
    }
    // No wait: only one already there is taken.
    const timespec now {};
    for (;;) {
        const int taken = ::sigtimedwait(&set, nullptr, &now);
        if (taken > 0) {
            return taken;
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (!notifier_) {
        return;
    }
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : signals_) {
        ::sigaction(signalNumber, &action, nullptr);
    }
    notifier_.reset();
    ::close(socketPair[0]);
    ::close(socketPair[1]);
    socketPair[0] = socketPair[1] = -1;
}

bool UnixSignalWatcher::readWaiting()
{
    if (!notifier_) {
        return false;
    }
    bool read = false;
    Arrival arrival;
    while (::read(socketPair[1], &arrival, sizeof arrival) == sizeof arrival) {
        read = true;
        const qint64 milliseconds = qint64(arrival.time.tv_sec) * 1000 + arrival.time.tv_nsec / 1'000'000;
        emit received(arrival.signalNumber, QDateTime::fromMSecsSinceEpoch(milliseconds));
    }
    return read;
}

} // namespace qst
