#include "Quellstay/Main/RestrictRequestPoller.h"

#include "QSTShared/Log.h"
#include "QSTToolKit/PushRouter.h"

#include <QPointer>
#include <QVariantMap>

#include <vector>

namespace qst {

RestrictRequestPoller::RestrictRequestPoller(
    RestrictRequestSource restrictRequests, PushRouter& router, Scheduler& scheduler, QObject* parent)
    : QObject(parent), restrictRequests_(std::move(restrictRequests)), router_(router), scheduler_(scheduler)
{
}

RestrictRequestPoller::~RestrictRequestPoller()
{
    scheduler_.cancel(nextPoll_);
}

void RestrictRequestPoller::start()
{
    if (polling_) {
        return;
    }
    polling_ = true;
    scheduleNext();
    pollNow();
}

void RestrictRequestPoller::stop()
{
    polling_ = false;
    ++session_;
    inFlight_ = false;
    seen_.reset();
    scheduler_.cancel(nextPoll_);
    nextPoll_ = 0;
}

void RestrictRequestPoller::pollNow()
{
    if (!polling_ || inFlight_) {
        return;
    }
    auto task = poll();
}

void RestrictRequestPoller::scheduleNext()
{
    scheduler_.cancel(nextPoll_);
    // The next tick is due whatever becomes of this one's poll (a slow answer skips a tick).
    nextPoll_ = scheduler_.schedule(kInterval, [this] {
        nextPoll_ = 0;
        scheduleNext();
        pollNow();
    });
}

QCoro::Task<void> RestrictRequestPoller::poll()
{
    QPointer<RestrictRequestPoller> self(this);
    const std::uint64_t session = session_;
    inFlight_ = true;
    std::optional<std::vector<RestrictRequest>> requests;
    try {
        requests = co_await restrictRequests_();
    } catch (const std::exception& error) {
        QST_LOG_DEBUG("Polling the restrict requests failed: {}", error.what());
    }
    if (!self || session != session_) {
        co_return;
    }
    inFlight_ = false;
    if (!requests) {
        co_return;
    }
    std::map<std::string, std::optional<RestrictMeStatus>> now;
    std::vector<std::string> decided;
    for (const RestrictRequest& request : *requests) {
        now[request.requestId] = request.status;
        if (!seen_ || !request.status) {
            continue;
        }
        const auto before = seen_->find(request.requestId);
        if (before == seen_->end() || before->second != request.status) {
            decided.push_back(request.requestId);
        }
    }
    seen_ = std::move(now);
    for (const std::string& id : decided) {
        router_.route(QVariantMap { { QStringLiteral("link"), QString::fromLatin1(kLink) },
            { QStringLiteral("request"), QString::fromStdString(id) } });
    }
}

} // namespace qst
