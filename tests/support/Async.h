#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace qst::test {

// How long a test waits for what a healthy run brings within seconds (a window, a control on the
// accessibility bus, a request at the fake service, a helper process coming up) before it calls it
// a hang. It is far above the slowest honest run of the sanitized build on two cores that other
// work keeps busy: such a bound tells a hang from a slow machine, and promises no time. A wait
// ends as soon as what it waits for has come, so a passing test never waits this long. A promise of
// time (a quit within 2 s) has a test of its own with its own bound.
inline constexpr std::chrono::seconds kHangBound { 120 };

// Delivers the events that wait on this thread, or else waits for the first one to come, for
// `slice` at most. A loop that checks something between two of these keeps no processor busy:
// QCoreApplication::processEvents given a time never waits for an event, and a loop around it
// spins, starving on a machine with few cores the very processes it waits for (a browser, the X
// server).
inline void waitForEvents(std::chrono::milliseconds slice = std::chrono::milliseconds(10))
{
    if (QThread::currentThread()->eventDispatcher() == nullptr) {
        std::this_thread::sleep_for(slice);
        return;
    }
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(slice);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

namespace detail {

template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error, bool& done)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

inline QCoro::Task<void> runInto(QCoro::Task<void> task, std::exception_ptr& error, bool& done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

// Runs the event loop until `done` or the bound; fails loudly on the bound.
inline void spinUntil(const bool& done, std::chrono::milliseconds bound)
{
    QDeadlineTimer deadline(bound);
    while (!done) {
        if (deadline.hasExpired()) {
            throw std::runtime_error("task did not finish within the bound");
        }
        waitForEvents();
    }
}

} // namespace detail

// Runs a task to completion on this thread's event loop and returns its result or rethrows its
// exception. Fails (throws) when it has not finished within `bound`.
template <typename T> T await(QCoro::Task<T>&& task, std::chrono::milliseconds bound = kHangBound)
{
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::runInto(std::move(task), error, done);
        detail::spinUntil(done, bound);
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<T> result;
        auto runner = detail::runInto(std::move(task), result, error, done);
        detail::spinUntil(done, bound);
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*result);
    }
}

// Runs the event loop until `condition` holds; false when it did not within `bound`.
//
// A check that takes time is asked again only after twice as long: a walk of another process's
// accessibility tree is hundreds of calls that the process answers one by one on its main thread,
// and asked without a pause it would keep that process (and the bus) busy for as long as the wait
// lasts, slowing the very thing waited for, the more so on a busy machine. A quick check (a
// window's properties, a flag) is asked again after the first event or 10 ms.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = kHangBound)
{
    using std::chrono::milliseconds;
    constexpr milliseconds kSlice { 10 };
    QDeadlineTimer deadline(bound);
    QElapsedTimer checking;
    while (true) {
        checking.start();
        if (condition()) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        const milliseconds took { checking.elapsed() };
        if (took < kSlice) {
            waitForEvents(kSlice);
            continue;
        }
        QDeadlineTimer pause(std::min(2 * took, milliseconds(std::max<qint64>(0, deadline.remainingTime()))));
        do {
            waitForEvents(std::max(milliseconds(1), milliseconds(pause.remainingTime())));
        } while (!pause.hasExpired());
    }
}

// As above, for as long as `alive` holds: false at once when it no longer does (the process whose
// doing `condition` waits for has ended, and the rest of the bound would be waited out for
// nothing), and false when `condition` holds only once `alive` no longer does.
inline bool waitUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds bound, const std::function<bool()>& alive)
{
    return waitUntil([&] { return condition() || !alive(); }, bound) && alive();
}

// Delivers the events already posted (queued signals, deferred deletes) without waiting.
inline void drainEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace qst::test
