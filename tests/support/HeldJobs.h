#pragma once

#include <QFuture>
#include <QPromise>

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace qst::test {

// Jobs that code under test would run on a thread pool, held until the test runs them, each
// answered through the future the pool would give: its result, or what it threw.
template <typename T> class HeldJobs {
public:
    QFuture<T> hold(std::function<T()> job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        held_.push_back({ std::move(job), promise });
        return promise->future();
    }

    bool empty() const { return held_.empty(); }
    std::size_t size() const { return held_.size(); }

    // Runs the oldest held job on a thread of its own, as the pool would, and waits for it.
    void runOldest()
    {
        Held next = std::move(held_.front());
        held_.pop_front();
        std::thread([&next] {
            try {
                next.promise->addResult(next.job());
            } catch (...) {
                next.promise->setException(std::current_exception());
            }
            next.promise->finish();
        }).join();
    }

private:
    struct Held {
        std::function<T()> job;
        std::shared_ptr<QPromise<T>> promise;
    };
    std::deque<Held> held_;
};

} // namespace qst::test
