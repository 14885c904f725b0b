#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace qst {

// Runs `job` on a thread of `pool` and gives what it returns as a future, which a coroutine on the
// main thread can co_await (QCoro/QCoroFuture). The job catches what it throws: its future must
// end with a result.
template <typename Job> QFuture<std::invoke_result_t<Job&>> runOnPool(QThreadPool& pool, Job job)
{
    using Result = std::invoke_result_t<Job&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, job = std::move(job)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            job();
        } else {
            promise->addResult(job());
        }
        promise->finish();
    });
    return future;
}

} // namespace qst
