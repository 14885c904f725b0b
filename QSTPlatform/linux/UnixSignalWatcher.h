#pragma once

#include <QDateTime>
#include <QObject>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace qst {

// Turns termination signals (SIGTERM, SIGINT, SIGHUP) into a Qt signal on the main thread. The
// signal handler only takes the time and writes it with the signal number to a socket pair, which
// is safe in a handler; the event loop reads them and emits received(). One watcher per process.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    // Installs handlers for `signalNumbers`. Fails (isWatching() false, logged) when the socket pair
    // cannot be made or a handler cannot be installed.
    // Then lets them through to this thread again (see holdUntilWatched()).
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);

    // Blocks `signalNumbers` in the calling thread, and in the threads it starts from now on, until
    // a watcher for them is made: one that comes meanwhile waits for the watcher rather than
    // taking its default action (ending the process at once). Called first thing in main(), before
    // any thread starts; the threads started meanwhile keep them blocked, so that they come to the
    // main thread.
    static void holdUntilWatched(std::initializer_list<int> signalNumbers);
    // One of `signalNumbers` that came while they were held (holdUntilWatched()) and no watcher
    // was made yet, taken now: it is not delivered again. None when none came. For a start that
    // looks, before it makes anything, whether it was asked to end meanwhile.
    static std::optional<int> takeHeld(std::initializer_list<int> signalNumbers);
    ~UnixSignalWatcher() override;

    UnixSignalWatcher(const UnixSignalWatcher&) = delete;
    UnixSignalWatcher& operator=(const UnixSignalWatcher&) = delete;

    bool isWatching() const { return notifier_ != nullptr; }

    // Reads the signals that came and were not read yet now, rather than at the event loop's next
    // turn: emits received() for each, before it returns. Whether there was one. For a start that
    // looks between two of its steps whether it was asked to end.
    bool readWaiting();

signals:
    // `arrival`: when the handler took the signal, which may be well before the event loop reads
    // it (the main thread busy), to the millisecond.
    void received(int signalNumber, const QDateTime& arrival);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<int> signals_;
};

} // namespace qst
